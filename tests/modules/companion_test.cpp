// The reference pre-installer module (CVpre.dll) and opener program (Cvopen.exe), called and started as setup
// calls and starts them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/module_api.h"
#include "module_fixture.h"
#include "test_registry.h"
#include "test_support.h"

using namespace testing_support;

namespace {

TEST(Preinstaller, ReadsSetupsCommandLineAndRecordsWhatItWouldPrepare) {
  ScratchDir dir("cvpre");
  TempFolder temp(dir.path());
  LoadedModule module("CVpre.dll");
  ASSERT_TRUE(module.ok());
  auto preinstall = module.Get<PFN_Preinstall>("Preinstall");
  ASSERT_TRUE(preinstall);
  const std::string dataFile = dir.File("CD Root\\Setup.dat");
  ASSERT_TRUE(PutFile(dataFile, "[VERSION]\r\n"));
  std::string line = "/P " + dataFile + " /S " + dir.File("CD Root") + " /D C:\\Program Files\\Corvane /R " +
                     "Software\\Corvane\\CV-2400\\Installing\\InstHistory /L English /A EN";
  EXPECT_EQ(preinstall(line.c_str(), nullptr), 0);
  std::string log = FileText(dir.path(), "CVpre.log");
  for (const std::string& part : {"data file          [" + dataFile + "]\r\n", "source folder      [" + dir.File("CD Root") + "]",
                                  std::string("destination folder [C:\\Program Files\\Corvane]"),
                                  std::string("install history    [Software\\Corvane\\CV-2400\\Installing\\InstHistory]"),
                                  std::string("language folder    [English]"), std::string("language           [EN]")})
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;

  // Empty values are values; a line that is not of setup's form, or none, is refused.
  EXPECT_EQ(preinstall("/P  /S  /D  /R  /L  /A ", nullptr), 0);
  EXPECT_NE(FileText(dir.path(), "CVpre.log").find("data file          [] (missing)"), std::string::npos);
  for (const char* bad : {"", "/S x /P y /D z /R r /L l /A a", "/P x /S y", "no switches"})
    EXPECT_EQ(preinstall(bad, nullptr), -1) << bad;
  EXPECT_EQ(preinstall(nullptr, nullptr), -1);
  EXPECT_NE(FileText(dir.path(), "CVpre.log").find("is not of the form /P /S /D /R /L /A"), std::string::npos);
}

// A document type of the test's own whose "open" runs the probe program with the document and the parameters.
class Opener : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetRegString(HKEY_CLASSES_ROOT, ext, "", type));
    ASSERT_TRUE(SetRegString(HKEY_CLASSES_ROOT, type + "\\shell\\open\\command", "",
                             "\"" + BinFile("cmdprobe.exe") + "\" \"%1\" %*"));
  }
  void TearDown() override {
    DeleteRegTree(HKEY_CLASSES_ROOT, ext);
    DeleteRegTree(HKEY_CLASSES_ROOT, type);
  }
  int Open(const std::string& arguments) {
    return RunProgram("\"" + ReferenceFile("Cvopen.exe") + "\" " + arguments, 30000);
  }
  // What the probe program received, once it has run (at most 20 s).
  std::string Opened() const {
    for (int i = 0; i < 200; ++i) {
      std::string log = FileText(dir.path(), "cmdprobe.log");
      if (!log.empty()) return log;
      Sleep(100);
    }
    return "";
  }
  const std::string ext = ".cvmodtest" + std::to_string(GetCurrentProcessId());
  const std::string type = "CvModTest.Manual" + std::to_string(GetCurrentProcessId());
  ScratchDir dir{"cvopen"};
  TempFolder temp{dir.path()};
};

TEST_F(Opener, OpensTheManualWithTheShellAndHandsOnTheExtraText) {
  const std::string manual = dir.File("Manual EN\\user manual" + ext);
  ASSERT_TRUE(PutFile(manual, "manual"));
  // As setup writes it: the path without quotes, blanks and all.
  EXPECT_EQ(Open("/T " + manual + " page=3"), 0) << FileText(dir.path(), "Cvopen.log");
  std::string opened = Opened();
  EXPECT_NE(opened.find(manual), std::string::npos) << opened;
  EXPECT_NE(opened.find("page=3"), std::string::npos) << opened;
}

TEST_F(Opener, NoDocumentNoOpening) {
  EXPECT_EQ(Open("/T " + dir.File("missing" + ext) + " x"), 1);
  EXPECT_NE(FileText(dir.path(), "Cvopen.log").find("does not exist"), std::string::npos);
  EXPECT_EQ(Open(""), 1);
  EXPECT_EQ(Open("/X something"), 1);
  EXPECT_NE(FileText(dir.path(), "Cvopen.log").find("no document after /T"), std::string::npos);
  Sleep(300);
  EXPECT_EQ(FileText(dir.path(), "cmdprobe.log"), "");
}

}  // namespace
