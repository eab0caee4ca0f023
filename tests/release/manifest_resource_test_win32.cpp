// The application manifest of the built velmot.exe, as Windows reads it at the start: the
// program draws at each monitor's DPI itself, so it declares per-monitor awareness (version 2,
// then 1) and, for Windows 8.1, the older per-monitor setting. Wine 8 treats every program as
// per-monitor aware whatever it declares, so only the file can show this.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "e2e/e2e_support_win32.h"
#include "os/utf16_win32.h"

namespace velmot::e2e {
namespace {

std::string manifest_of(const std::string& exe) {
  const HMODULE module =
      LoadLibraryExW(os::widen(windows_path(exe)).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return "(not loaded)";
  std::string text = "(none)";
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (HGLOBAL loaded = LoadResource(module, found)) {
      text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
  }
  FreeLibrary(module);
  return text;
}

TEST(ManifestResource, DeclaresPerMonitorAwarenessWithTheOlderSettingAsFallback) {
  const std::string manifest = manifest_of(VELMOT_EXE);
  EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                          "PerMonitorV2, PerMonitor</dpiAwareness>"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>"),
            std::string::npos)
      << manifest;
}

}  // namespace
}  // namespace velmot::e2e
