#include "app/tray_icon_win32.h"

#include <gtest/gtest.h>

#include <string>

#include "app/crash_record.h"
#include "app/message_window_win32.h"
#include "app/shell_cells_win32.h"
#include "os/os.h"
#include "os/path.h"
#include "os/unique_win32.h"
#include "shared_state/signals.h"
#include "test_support/temp_dir.h"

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

// The balloon after a crash waits for the icon, comes once, and moves the clean end past the dump.
TEST(TrayIcon, TheCrashIsToldOnceTheIconIsThereAndOnlyOnce) {
  test_support::TempDir dir;
  ASSERT_TRUE(os::create_directories(crash_folder(dir.path())).ok());
  ASSERT_TRUE(os::write_file(os::path_join(crash_folder(dir.path()), crash_dump_name(os::now_ms() - 1000).data()),
                             "MDMP", false).ok());
  ASSERT_TRUE(crashed_since_clean_end(dir.path()));
  os::UniqueHwnd window(
      CreateWindowExW(0, L"STATIC", L"tray test", 0, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
  ASSERT_TRUE(window);
  shell_cells().crash_to_tell = dir.path();

  tell_crash_once_icon_is_there();  // no icon yet: it waits
  EXPECT_EQ(shell_cells().crash_to_tell, dir.path());
  EXPECT_TRUE(crashed_since_clean_end(dir.path()));

  ASSERT_TRUE(add_tray_icon(window.get()).ok());
  tell_crash_once_icon_is_there();
  EXPECT_EQ(shell_cells().crash_to_tell, "");
  EXPECT_FALSE(crashed_since_clean_end(dir.path()));

  delete_tray_icon(window.get());
  shared_state::tray_window.store(nullptr);
}

}  // namespace
}  // namespace velmot::app
