/*
 * Turns a menu command id into its effect: run_tray_command looks up the table entry and switches
 * on its action, passing the entry's values along. How a case leaves the switch matters: `break`
 * goes on to the repaint request at the end, for commands that touched the shared state, while
 * `return` skips it.
 */
#include "app/tray_commands_win32.h"

#include <shellapi.h>

#include <optional>
#include <string>

#include "app/dialog_windows_win32.h"
#include "app/panel_toggle_win32.h"
#include "app/shell_cells_win32.h"
#include "app/sign_in_start_win32.h"
#include "app/test_alarm_win32.h"
#include "app/tray_commands.h"
#include "app/tray_menu.h"
#include "media/player_control.h"
#include "os/os.h"
#include "os/utf16_win32.h"
#include "shared_state/shared_state.h"

namespace velmot::app {

namespace {

// In Explorer, created first if the user removed it: Explorer opens another folder for a missing one.
void open_data_folder() {
  // state_folder has released the lock by the time it returns, so the disk and shell calls below
  // do not hold up the workers.
  const std::optional<std::string> folder = state_folder(shared_state::global_shared_state());
  if (!folder || !os::create_directories(*folder)) return;
  // The quotes keep a path with spaces together as one argument.
  const std::wstring argument = L"\"" + os::widen(*folder) + L"\"";
  ShellExecuteW(nullptr, L"open", L"explorer.exe", argument.c_str(), nullptr, SW_SHOWNORMAL);
}

}  // namespace

void run_tray_command(HWND window, WORD id) {
  const TrayMenuEntry* entry = find_tray_command(id);
  if (!entry) return;
  switch (entry->action) {
    case TrayAction::separator: return;
    case TrayAction::toggle_panel:
      // The panel hides when the menu takes the focus, so panel_visible() alone would report false
      // for a panel the user had open. open_tray_menu recorded the earlier answer; the exchange
      // uses it once and empties the cell, so a stale answer cannot steer a later toggle.
      toggle_panel(window, std::exchange(shell_cells().panel_shown_at_menu, std::nullopt).value_or(panel_visible()));
      return;
    case TrayAction::pause_player: media::pause_potplayer(); return;
    case TrayAction::quick_reminder:
      add_quick_reminder(shared_state::global_shared_state(), entry->value, os::now_ms());
      break;
    case TrayAction::open_reminder_dialog: open_reminder_dialog(window); return;
    case TrayAction::set_lead_minutes:
      set_alarm_lead_minutes(shared_state::global_shared_state(), entry->value, os::now_ms());
      break;
    case TrayAction::set_tone_level:
      // The cast loses nothing, as the table's levels run from 25 to 100.
      set_tone_level(shared_state::global_shared_state(), static_cast<std::uint8_t>(entry->value), os::now_ms());
      break;
    case TrayAction::test_sound: play_test_alarm(); return;
    case TrayAction::set_snooze:
      set_snooze_minutes(shared_state::global_shared_state(), entry->value, entry->value2, os::now_ms());
      break;
    case TrayAction::toggle_sign_in_start:
      // Only a failure needs the repaint, to show the warning; the menu asks for the sign-in
      // setting anew each time it opens.
      if (Status toggled = toggle_sign_in_start(); !toggled) {
        report_warning(shared_state::global_shared_state(),
                       "Could not change whether Velmot starts when you sign in: " + toggled.error().text);
        break;
      }
      return;
    case TrayAction::open_settings: open_settings_dialog(window); return;
    case TrayAction::open_data_folder: open_data_folder(); return;
    // Ends the message loop in run_user_interface, which then requests the stop and destroys the
    // message window.
    case TrayAction::exit: PostQuitMessage(0); return;
  }
  shared_state::request_repaint();
}

}  // namespace velmot::app
