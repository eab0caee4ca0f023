// What only the shell's own windows touch on the user-interface thread: the number of the
// "TaskbarCreated" broadcast and of a second start's request for the panel, the panel's state
// when the tray menu's gesture began, and the shutdown that the end of the session runs.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace velmot::app {

struct ShellCells {
  // The number of the shell's "TaskbarCreated" broadcast; 0 until registered.
  UINT taskbar_created_message = 0;
  // The number of kShowPanelMessageName; 0 until registered.
  UINT show_panel_message = 0;
  // Whether the panel counted as shown when the gesture that opened the tray menu began; set
  // when an item was chosen, taken by "Open Velmot".
  std::optional<bool> panel_shown_at_menu;
  // Stops, joins and flushes everything that must be done before the Windows session ends;
  // set by start-up while the workers run.
  std::function<void()> end_session;
  // The data folder, while the balloon that says the program was started again after a crash
  // waits for the icon; empty otherwise.
  std::string crash_to_tell;
};

// The one instance; call only on the user-interface thread.
inline ShellCells& shell_cells() {
  static ShellCells cells;
  return cells;
}

}  // namespace velmot::app
