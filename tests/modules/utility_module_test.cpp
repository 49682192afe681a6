// The reference utility module (Cvutil.dll), called as setup calls it: the ports of the model's printers
// against Wine's spooler, free space, a registry key saved as a text file, a port's device ID, and the
// Plug and Play helpers.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/module_api.h"
#include "module_fixture.h"
#include "spooler_fixture.h"
#include "test_registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// Gives the process id in decimal. The spooler driver, queue and model names below end with it, so
// processes that run this test side by side never share a spooler entry.
std::string Pid() { return std::to_string(GetCurrentProcessId()); }

// Loads the reference module once per test and gives each test a scratch folder. Members are built
// in declaration order, so dir exists before temp reads dir.path().
class UtilityModule : public ::testing::Test {
 protected:
  // If the module failed to load, every test stops here, and the message names the file that was
  // looked for.
  void SetUp() override { ASSERT_TRUE(module.ok()) << ReferenceFile("Cvutil.dll"); }
  template <class Fn>
  Fn Get(const char* name) {
    Fn fn = module.Get<Fn>(name);
    EXPECT_TRUE(fn) << name;
    return fn;
  }
  LoadedModule module{"Cvutil.dll"};
  ScratchDir dir{"cvutil"};
  TempFolder temp{dir.path()};
};

// The ports as one text, "LPT2:|LPT3:".
std::string PortList(const char* ports, DWORD count) {
  // Walks count strings, each ending in a NUL and packed one after another, and joins them with
  // "|". For example, "LPT2:\0COM2:\0" with count 2 gives "LPT2:|COM2:", and count 0 gives ""
  // without reading the buffer.
  std::string list;
  for (DWORD i = 0; i < count; ++i, ports += strlen(ports) + 1) list += (i ? "|" : "") + std::string(ports);
  return list;
}

TEST_F(UtilityModule, GetDevicePortListsTheDevicePortsOfTheModelsQueuesOnce) {
  auto getDevicePort = Get<PFN_GetDevicePort>("GetDevicePort");
  ASSERT_TRUE(getDevicePort);
  const std::string mfg = "CvModTest", mdl = "Model " + Pid();
  SpoolerFixture spooler;
  const std::string driver = "CvModTest Model " + Pid() + " PCL 6", other = "CvModTest Other " + Pid();
  ASSERT_TRUE(spooler.AddDriver(driver));
  ASSERT_TRUE(spooler.AddDriver(other));
  ASSERT_TRUE(spooler.AddQueue("CvModTest A " + Pid(), driver, "LPT2:"));
  ASSERT_TRUE(spooler.AddQueue("CvModTest B " + Pid(), driver, "LPT2:"));   // the same port once
  ASSERT_TRUE(spooler.AddQueue("CvModTest C " + Pid(), driver, "FILE:"));   // no device port
  ASSERT_TRUE(spooler.AddQueue("CvModTest D " + Pid(), driver, "COM2:"));
  ASSERT_TRUE(spooler.AddQueue("CvModTest E " + Pid(), other, "LPT3:"));    // another model

  const struct {
    const char* name;
    std::string mfg, mdl;
    const char* ports;
  } rows[] = {
      {"model and maker", mfg, mdl, "LPT2:|COM2:"},
      {"other letter case", "cvmodtest", "MODEL " + Pid(), "LPT2:|COM2:"},
      {"model alone", "", mdl, "LPT2:|COM2:"},
      {"another maker", "Othermaker", mdl, ""},
      {"no model", mfg, "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    char ports[MAX_PATH + 16];
    // Fills the buffer with 0xcc so that any byte the call did not write stays recognisable. The
    // loop below uses this to prove nothing is written at or past MAX_PATH.
    memset(ports, 0xcc, sizeof ports);
    // Starts from a value no row expects, so the result can only equal count if the call writes
    // count itself.
    DWORD count = 77;
    // Only maker and model change between rows. The "model alone" row shows that an empty maker
    // matches any maker, while a different maker matches nothing.
    int result = getDevicePort(row.mfg.c_str(), row.mdl.c_str(), "VID_1A2B&PID_2400", ports, &count);
    EXPECT_EQ(result, static_cast<int>(count));
    EXPECT_EQ(PortList(ports, count), row.ports);
    for (size_t i = MAX_PATH; i < sizeof ports; ++i) ASSERT_EQ(static_cast<unsigned char>(ports[i]), 0xcc) << i;
  }
  DWORD count = 5;
  // A null port buffer returns 0.
  EXPECT_EQ(getDevicePort(mfg.c_str(), mdl.c_str(), "", nullptr, &count), 0);
  char ports[MAX_PATH];
  // Null maker and model return 0 and also set count to 0.
  EXPECT_EQ(getDevicePort(nullptr, nullptr, nullptr, ports, &count), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(getDevicePort(mfg.c_str(), mdl.c_str(), "", ports, nullptr), 0);
}

TEST_F(UtilityModule, GetDiskFreeSpaceCVGivesTheMegabytesOfTheFoldersDrive) {
  auto freeSpace = Get<PFN_GetDiskFreeSpaceCV>("GetDiskFreeSpaceCV");
  ASSERT_TRUE(freeSpace);
  ULARGE_INTEGER available = {}, total = {}, free = {};
  ASSERT_TRUE(GetDiskFreeSpaceExA((dir.path() + "\\").c_str(), &available, &total, &free));
  // Shifting by 20 converts bytes to whole megabytes, rounding down. For example, 5,368,709,120
  // bytes gives 5120.
  const double expected = static_cast<double>(available.QuadPart >> 20);
  // Allows 64 MB between the two readings but rejects 0, because 0 is the result for failing input
  // below.
  auto Near = [&](DWORD mb) { return mb > 0 && std::abs(static_cast<double>(mb) - expected) <= 64; };
  EXPECT_TRUE(Near(freeSpace(dir.path().c_str())));
  // A folder that does not exist yet still reports its drive's free space.
  EXPECT_TRUE(Near(freeSpace((dir.path() + "\\not\\made\\yet").c_str())));  // a destination not created yet
  // Surrounding quotes and a trailing backslash are accepted.
  EXPECT_TRUE(Near(freeSpace(("\"" + dir.path() + "\\\"").c_str())));
  EXPECT_GT(freeSpace(""), 0u);  // the Windows folder's drive
  EXPECT_EQ(freeSpace(nullptr), 0u);
  EXPECT_EQ(freeSpace("no folder at all"), 0u);
}

TEST_F(UtilityModule, SaveFileWritesTheKeyTreeAsARegistryTextFile) {
  auto saveFile = Get<PFN_SaveFile>("SaveFile");
  ASSERT_TRUE(saveFile);
  ProductKeys keys("Util");
  const HKEY hklm = HKEY_LOCAL_MACHINE;
  ASSERT_TRUE(SetRegString(hklm, keys.installing, "Dest_Dir", "C:\\Program Files\\Corvane"));
  ASSERT_TRUE(SetRegDword(hklm, keys.installing, "Setup_Type", 31));
  ASSERT_TRUE(SetRegString(hklm, keys.installing + "\\Remote_Info", "User_Name", "admin"));
  const std::string file = dir.File("RtReg.reg");
  // Returns 1 on success. On failure, the module's log from the scratch folder is printed.
  ASSERT_EQ(saveFile(file.c_str(), keys.installing.c_str(), 0), 1) << FileText(dir.path(), "Cvutil.log");
  std::string text = ReadFileBytes(file);
  // Both key headers must appear, along with the value name, its string, the DWORD 31 written as
  // eight hex digits (0x1f), and the sub-key's value.
  for (const std::string& part :
       {"[HKEY_LOCAL_MACHINE\\" + keys.installing + "]", "[HKEY_LOCAL_MACHINE\\" + keys.installing + "\\Remote_Info]",
        std::string("\"Dest_Dir\""), std::string("\"C:\\Program Files\\Corvane\""), std::string("dword:0000001f"),
        std::string("\"admin\"")})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;

  // An existing file is left alone; a key that does not exist leaves no file; missing arguments fail.
  EXPECT_EQ(saveFile(file.c_str(), keys.installing.c_str(), 0), 0);
  // The refused second call leaves the file's bytes exactly as they were.
  EXPECT_EQ(ReadFileBytes(file), text);
  const std::string none = dir.File("none.reg");
  EXPECT_EQ(saveFile(none.c_str(), (keys.product + "\\NoSuchKey").c_str(), 0), 0);
  EXPECT_FALSE(FileThere(none));
  EXPECT_EQ(saveFile(nullptr, keys.installing.c_str(), 0), 0);
  EXPECT_EQ(saveFile(none.c_str(), "", 0), 0);
  // The module's log records the SaveFile calls.
  EXPECT_NE(FileText(dir.path(), "Cvutil.log").find("SaveFile ("), std::string::npos);
}

TEST_F(UtilityModule, NoDeviceIdWhereWindowsHasNoneAndThePnpHelpersSucceed) {
  auto deviceId = Get<PFN_MyGetDeviceIDFromPort>("MyGetDeviceIDFromPort");
  ASSERT_TRUE(deviceId);
  // A 0xcc-filled buffer of the module's device ID size. The check after each call proves nothing
  // was written to it.
  std::string buf(module_api::kDeviceIdSize, '\xcc');
  for (const char* port : {"LPT1:", "USB001", "", "no such port"}) {
    EXPECT_EQ(deviceId(port, &buf[0]), 0) << port;
    EXPECT_EQ(buf, std::string(module_api::kDeviceIdSize, '\xcc')) << port;  // nothing written
  }
  EXPECT_EQ(deviceId(nullptr, &buf[0]), 0);
  EXPECT_EQ(deviceId("LPT1:", nullptr), 0);

  // Each Plug and Play helper returns 1, including when it is given null arguments.
  EXPECT_EQ(Get<PFN_StartPreventPnP>("StartPreventPnP")("CorvaneCV-2400 Series"), 1);
  EXPECT_EQ(Get<PFN_EndPreventPnP>("EndPreventPnP")(nullptr), 1);
  EXPECT_EQ(Get<PFN_RemoveHardwareWizardDialog>("RemoveHardwareWizardDialog")(), 1);
  EXPECT_EQ(Get<PFN_MySetForegroundNHWdDialog>("MySetForegroundNHWdDialog")(), 1);
  EXPECT_EQ(Get<PFN_SystemRefresh>("SystemRefresh")("CorvaneCV-2400 Series", "VID_1A2B&PID_2400"), 1);
  EXPECT_EQ(Get<PFN_RemoveUnknownDev>("RemoveUnknownDev")(nullptr, nullptr), 1);
}

}  // namespace
