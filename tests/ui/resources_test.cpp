// The program's resources as compiled into the executable: icon, cursor, title string, version text.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource.h"

namespace {

// Loads the main icon at both standard sizes, then checks the hand cursor and the title string
// stored under the same id as the icon.
TEST(Resources, IconCursorAndTitle) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  HICON big = static_cast<HICON>(LoadImageA(self, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 32, 32, 0));
  EXPECT_NE(big, nullptr);
  HICON small = static_cast<HICON>(LoadImageA(self, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
  EXPECT_NE(small, nullptr);
  HCURSOR hand = LoadCursorA(self, MAKEINTRESOURCEA(IDC_HAND_CURSOR));
  ASSERT_NE(hand, nullptr);
  ICONINFO ii{};
  // GetIconInfo hands back mask and colour bitmaps that the caller must delete, done just below.
  ASSERT_TRUE(GetIconInfo(hand, &ii));
  // False marks a cursor rather than an icon.
  EXPECT_FALSE(ii.fIcon);
  EXPECT_EQ(ii.xHotspot, 6u);  // the fingertip
  EXPECT_EQ(ii.yHotspot, 0u);
  if (ii.hbmMask) DeleteObject(ii.hbmMask);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  char title[128] = {};
  // The string table entry shares its number with the icon; a positive return means the string was
  // found.
  EXPECT_GT(LoadStringA(self, IDR_MAINFRAME, title, sizeof title), 0);
  EXPECT_STREQ(title, "Corvane Printer Installer Program");
}

// Reads this executable's own version resource: its size first, then the whole block into a buffer
// that the queries point into.
TEST(Resources, VersionInformationNamesCorvane) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, data.data()));
  struct Row {
    const char* key;
    const char* want;
  } rows[] = {{"CompanyName", "Corvane"},
              {"ProductName", "Corvane Printer Installer"},
              {"OriginalFilename", "setup.exe"}};
  for (const Row& r : rows) {
    // Each string is looked up under the single language and code page block named here.
    std::string q = std::string("\\StringFileInfo\\040904b0\\") + r.key;
    char* value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), q.c_str(), reinterpret_cast<void**>(&value), &len)) << r.key;
    // value points into data, so it is compared while that buffer is still alive.
    EXPECT_STREQ(value, r.want) << r.key;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  // The root path yields the fixed-size block, checked by its signature and by its file type of
  // application.
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

}  // namespace
