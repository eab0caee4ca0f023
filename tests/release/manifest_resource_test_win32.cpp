// The application manifest of the built velmot.exe, as Windows reads it at the start: the
// program draws at each monitor's DPI itself, so it declares per-monitor awareness (version 2,
// then 1) and, for Windows 8.1, the older per-monitor setting. Wine 8 treats every program as
// per-monitor aware whatever it declares, so only the file can show this. It also asks for
// Common Controls 6. And the program's icon, at every size the shell asks for.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "os/utf16_win32.h"

namespace velmot::e2e {
namespace {

// Resource 1 of `type` in the file, as bytes; "(none)" when it has none.
std::string resource_of(const std::string& exe, const wchar_t* type) {
  const HMODULE module =
      LoadLibraryExW(os::widen(windows_path(exe)).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return "(not loaded)";
  std::string bytes = "(none)";
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), type)) {
    if (HGLOBAL loaded = LoadResource(module, found)) {
      bytes.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
  }
  FreeLibrary(module);
  return bytes;
}

std::string manifest_of(const std::string& exe) { return resource_of(exe, MAKEINTRESOURCEW(24)); }

// The pixel sizes of an icon group (GRPICONDIR: reserved, type and count of 16 bits each, then
// entries of 14 bytes whose first byte is the width, 0 for 256).
std::vector<int> icon_sizes(const std::string& group) {
  std::vector<int> sizes;
  if (group.size() < 6) return sizes;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(group[i]); };
  const std::size_t count = byte(4) | byte(5) << 8;
  for (std::size_t i = 0; i < count && 6 + 14 * (i + 1) <= group.size(); ++i) {
    sizes.push_back(byte(6 + 14 * i) == 0 ? 256 : byte(6 + 14 * i));
  }
  return sizes;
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

TEST(ManifestResource, AsksForCommonControls6) {
  const std::string manifest = manifest_of(VELMOT_EXE);
  EXPECT_NE(manifest.find("<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
                          "version=\"6.0.0.0\""),
            std::string::npos)
      << manifest;
}

// Group 1 is the first, which Explorer and shortcuts to velmot.exe,0 show.
TEST(IconResource, TheFirstIconGroupHoldsEverySizeTheShellAsksFor) {
  EXPECT_EQ(icon_sizes(resource_of(VELMOT_EXE, RT_GROUP_ICON)), (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
}

}  // namespace
}  // namespace velmot::e2e
