#include "app/tray_menu_win32.h"

#include <optional>

#include "app/panel_toggle_win32.h"
#include "app/shell_cells_win32.h"
#include "app/sign_in_start_win32.h"
#include "app/tray_commands.h"
#include "app/tray_menu.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "shared_state/shared_state.h"
#include "ui/ui_thread_state_win32.h"

namespace velmot::app {

void open_tray_menu(HWND window) {
  os::UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;

  const MenuMarks marks = current_menu_marks(shared_state::global_shared_state());
  const bool starts_at_sign_in = sign_in_start_enabled();
  for (const TrayMenuEntry& e : tray_menu_entries()) {
    if (e.action == TrayAction::separator) {
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    } else {
      const bool check =
          is_checked(e, marks) || (e.action == TrayAction::toggle_sign_in_start && starts_at_sign_in);
      const UINT flags = MF_STRING | (check ? MF_CHECKED : MF_UNCHECKED);
      AppendMenuW(menu.get(), flags, e.id, os::widen(e.text).c_str());
    }
  }

  // Asked before the menu takes the focus from the panel, which then hides.
  ui::UiThreadState& ui = ui::ui_thread_state();
  const bool panel_shown =
      ui.panel_gesture.shown_when_gesture_began(panel_visible(), static_cast<std::uint32_t>(GetMessageTime()));

  POINT cursor{};
  GetCursorPos(&cursor);
  // Without this the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(window);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr));
  menu.reset();
  const TrayMenuEntry* entry = find_tray_command(static_cast<std::uint16_t>(chosen));
  shell_cells().panel_shown_at_menu =
      entry && entry->action == TrayAction::toggle_panel ? std::optional<bool>(panel_shown) : std::nullopt;
  // Posted, so the command runs after the menu has gone.
  if (chosen != 0) PostMessageW(window, WM_COMMAND, chosen, 0);
}

}  // namespace velmot::app
