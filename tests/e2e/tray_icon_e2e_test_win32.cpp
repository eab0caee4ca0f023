// velmot.exe when the shell announces "TaskbarCreated" twice while it still holds the icon (an
// announcement without a restart, or one repeated): the icon stays, and "Exit" still ends with
// code 0 and removes it. (That the icon also stays usable for balloons after such announcements
// is tested on the message window procedure itself in tests/app: velmot.exe shows balloons only
// from worker passes, which a test cannot ask for.)
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>

#include "e2e/e2e_support_win32.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

TEST(TrayIconE2E, TaskbarCreatedTwiceWithTheIconPresentKeepsItUntilExit) {
  test_support::TempDir dir;
  VelmotProcess velmot(dir.path(), own_profile(dir.file("LocalAppData")));
  HWND window = velmot.find_window(L"QuorlinMessageWindow");
  ASSERT_NE(window, nullptr) << velmot.error_output();
  ASSERT_TRUE(wait_until([&] { return tray_icon_present(window, 1); }));

  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  for (int i = 0; i < 2; ++i) {
    DWORD_PTR answer = 1;
    ASSERT_TRUE(SendMessageTimeoutW(window, taskbar_created, 0, 0, SMTO_ABORTIFHUNG, kDeadlineMs, &answer));
    EXPECT_EQ(answer, 0u);
  }
  EXPECT_TRUE(tray_icon_present(window, 1));
  PostMessageW(window, WM_COMMAND, 1004, 0);  // "Exit", as the tray menu posts it
  EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  EXPECT_FALSE(tray_icon_present(window, 1));
  EXPECT_EQ(velmot.error_output(), "");
}

}  // namespace
}  // namespace velmot::e2e
