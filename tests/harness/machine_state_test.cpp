// The machine-state diff of the test support: it sees what a test adds, changes and removes in the
// registry (both views) and in the file tree, leaves out what it is told to, and nothing else changes
// while a program of the prefix starts and ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "machine_state.h"
#include "scratch_cd.h"
#include "test_support.h"
#include "test_registry.h"

namespace {

using testing_support::DiffStates;
using testing_support::MachineState;

bool Has(const std::vector<std::string>& list, const std::string& text) {
  for (const auto& l : list)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

TEST(MachineStateDiff, SeesAddedChangedAndRemovedThings) {
  const char* key = "Software\\CvStateTest";
  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, key);
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, (std::string(key) + "\\Old").c_str(), "Gone", "1");
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, key, "Changed", "before");
  const std::string dir = "C:\\CvStateTest";
  testing_support::RemoveTree(dir);
  CreateDirectoryA(dir.c_str(), nullptr);
  testing_support::WriteFileBytes(dir + "\\changed.txt", "before");
  testing_support::WriteFileBytes(dir + "\\gone.txt", "x");

  MachineState before = MachineState::Take();
  EXPECT_GT(before.size(), 1000u);
  EXPECT_FALSE(before.Find("file:c:\\cvstatetest\\changed.txt").empty()) << "paths are found in any letter case";
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, (std::string(key) + "\\New").c_str(), "Added", "1");
  testing_support::SetRegString(HKEY_LOCAL_MACHINE, key, "Changed", "after");
  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, std::string(key) + "\\Old");
  testing_support::WriteFileBytes(dir + "\\changed.txt", "after, longer");
  DeleteFileA((dir + "\\gone.txt").c_str());
  CreateDirectoryA((dir + "\\made").c_str(), nullptr);
  SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  // A program of the prefix starts and ends on the way: it must not show.
  EXPECT_EQ(testing_support::RunProgram("C:\\windows\\system32\\cmd.exe /c exit 0"), 0);
  MachineState after = MachineState::Take();
  SetFileAttributesA(dir.c_str(), FILE_ATTRIBUTE_DIRECTORY);

  testing_support::StateDiff d = DiffStates(before, after);
  const char* view = testing_support::Is64BitWindows() ? "REG32:" : "REG:";
  EXPECT_TRUE(Has(d.added, std::string(view) + "HKLM\\Software\\CvStateTest\\New\\")) << d.ToString();
  EXPECT_TRUE(Has(d.added, std::string(view) + "HKLM\\Software\\CvStateTest\\New\\:Added")) << d.ToString();
  EXPECT_TRUE(Has(d.changed, std::string(view) + "HKLM\\Software\\CvStateTest\\:Changed")) << d.ToString();
  EXPECT_TRUE(Has(d.removed, std::string(view) + "HKLM\\Software\\CvStateTest\\Old\\:Gone")) << d.ToString();
  EXPECT_TRUE(Has(d.added, "FILE:C:\\CvStateTest\\made\\")) << d.ToString();
  EXPECT_TRUE(Has(d.changed, "FILE:C:\\CvStateTest\\changed.txt")) << d.ToString();
  EXPECT_TRUE(Has(d.removed, "FILE:C:\\CvStateTest\\gone.txt")) << d.ToString();
  // Everything that differs is one of these (five registry paths in each view; folder attributes are not
  // compared).
  EXPECT_EQ(d.added.size() + d.changed.size() + d.removed.size(), testing_support::Is64BitWindows() ? 13u : 8u)
      << d.ToString();

  // Ignored prefixes, with '*' for one path element and REG*: for every view.
  testing_support::StateDiff none =
      DiffStates(before, after, {{"REG*:HKLM\\Software\\*State*\\", "this test"},
                                 {"REG*:HKLM\\Software\\Wow6432Node\\*State*\\", "this test, 64-bit view"},
                                 {"FILE:C:\\CvStateTest\\", "this test"}});
  EXPECT_TRUE(none.empty()) << none.ToString();

  testing_support::DeleteRegTree(HKEY_LOCAL_MACHINE, key);
  testing_support::RemoveTree(dir);
}

}  // namespace
