#include "app/tray_icon_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "app/message_window_win32.h"
#include "app/shell_cells_win32.h"
#include "os/unique_win32.h"
#include "shared_state/signals.h"

namespace velmot::app {
namespace {

TEST(TrayIcon, BalloonsNeedTheIconAndTheIconComesAndGoes) {
  os::UniqueHwnd window(
      CreateWindowExW(0, L"STATIC", L"tray test", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  ASSERT_TRUE(window);
  EXPECT_FALSE(show_tray_balloon("no icon yet"));

  ASSERT_TRUE(add_tray_icon(window.get()).ok());
  EXPECT_EQ(shared_state::tray_window.load(), window.get());
  EXPECT_TRUE(shared_state::tray_icon_added.load());
  EXPECT_TRUE(show_tray_balloon("Calendar feed could not be read."));
  // Longer than the balloon holds: cut to 255 units, never to half a surrogate pair.
  EXPECT_TRUE(show_tray_balloon(std::string(254, 'x') + "\xF0\x9F\x93\x85 and more"));

  delete_tray_icon(window.get());
  EXPECT_FALSE(shared_state::tray_icon_added.load());
  EXPECT_FALSE(show_tray_balloon("icon gone"));
  delete_tray_icon(window.get());  // a second removal does nothing
  shared_state::tray_window.store(nullptr);
}

// The shell announces itself again while it still holds the icon: the message window adds the
// icon anew each time, and the icon must stay usable for balloons.
TEST(TrayIcon, TaskbarCreatedWhileTheShellHoldsTheIconKeepsItUsable) {
  os::UniqueHwnd window(
      CreateWindowExW(0, L"STATIC", L"tray test", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  ASSERT_TRUE(window);
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  shell_cells().taskbar_created_message = taskbar_created;
  ASSERT_TRUE(add_tray_icon(window.get()).ok());

  for (int i = 0; i < 2; ++i) EXPECT_EQ(message_window_proc(window.get(), taskbar_created, 0, 0), 0);
  EXPECT_TRUE(shared_state::tray_icon_added.load());
  EXPECT_TRUE(show_tray_balloon("Calendar sync problem: Outlook feed could not be reached"));

  delete_tray_icon(window.get());
  EXPECT_FALSE(shared_state::tray_icon_added.load());
  shell_cells().taskbar_created_message = 0;
  shared_state::tray_window.store(nullptr);
}

}  // namespace
}  // namespace velmot::app
