// The version resource of the built velmot.exe, read back from the file as Explorer reads it,
// carries the project's version from CMake.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "os/utf16_win32.h"
#include "velmot/version.h"

namespace velmot::e2e {
namespace {

// Loads the version resource of the program file before each test; text() and the test body then
// query that block.
class VersionResource : public testing::Test {
 protected:
  void SetUp() override {
    const std::wstring path = os::widen(windows_path(VELMOT_EXE));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A failed ASSERT in SetUp keeps the test body from running, so no query is made on an empty
    // block.
    ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
    block_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block_.data()));
  }

  // A text of the US English, UTF-16 string table.
  std::string text(const wchar_t* name) {
    // In 040904B0 the first four digits are the language and the last four the code page, both in
    // hex.
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block_.data(), key.c_str(), &value, &length) || length == 0) return "(none)";
    // The value points into block_ and ends with a null character; the returned string is a copy
    // of its own.
    return os::narrow(static_cast<const wchar_t*>(value));
  }

  // Must outlive the pointers that VerQueryValueW returns, since they point into it.
  std::vector<unsigned char> block_;
};

TEST_F(VersionResource, CarriesTheProjectVersionAndNames) {
  void* value = nullptr;
  UINT length = 0;
  // The path "\" asks for the fixed, numeric part of the resource.
  ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // Each DWORD packs two 16-bit numbers. Version 1.2.3 is 0x00010002 in the first and 0x00030000
  // in the second.
  const auto dotted = [](DWORD ms, DWORD ls) {
    return std::to_string(HIWORD(ms)) + "." + std::to_string(LOWORD(ms)) + "." + std::to_string(HIWORD(ls));
  };
  EXPECT_EQ(dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS), kVersion);
  EXPECT_EQ(dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS), kVersion);
  // The fourth number is left out of the dotted text, so it is checked here.
  EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  EXPECT_EQ(text(L"FileVersion"), kVersion);
  EXPECT_EQ(text(L"ProductVersion"), kVersion);
  EXPECT_EQ(text(L"ProductName"), "Velmot");
  EXPECT_EQ(text(L"FileDescription"), "Velmot - calendar alarms and media library");
  EXPECT_EQ(text(L"OriginalFilename"), "velmot.exe");
}

}  // namespace
}  // namespace velmot::e2e
