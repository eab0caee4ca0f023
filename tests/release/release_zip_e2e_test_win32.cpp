// The velmot.exe of the release zip, as a user unpacks it, starts under Wine with a fresh
// profile, shows its tray icon, and ends with exit code 0 on "Exit".
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "e2e/e2e_support_win32.h"
#include "os/os.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

TEST(ReleaseZip, UnpackedVelmotStartsAndExitsWithCodeZeroOnExit) {
  test_support::TempDir dir;
  const std::string local_app_data = dir.file("LocalAppData");
  VelmotProcess velmot(dir.path(), own_profile(local_app_data), windows_path(VELMOT_RELEASE_DIR "/velmot.exe"));
  ASSERT_TRUE(velmot.started());
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  EXPECT_TRUE(wait_until([&] { return tray_icon_present(window, 1); }));
  EXPECT_TRUE(os::file_info(local_app_data + "\\Quorlin\\state.json")->exists);

  PostMessageW(window, WM_COMMAND, 1004, 0);  // "Exit", as the tray menu posts it
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_EQ(velmot.error_output(), "");
}

}  // namespace
}  // namespace velmot::e2e
