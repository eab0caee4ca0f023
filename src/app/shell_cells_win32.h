// What only the shell's own windows touch on the user-interface thread: the number of the
// "TaskbarCreated" broadcast and the panel's state when the tray menu's gesture began.
#pragma once

#include <windows.h>

#include <optional>

namespace velmot::app {

struct ShellCells {
  // The number of the shell's "TaskbarCreated" broadcast; 0 until registered.
  UINT taskbar_created_message = 0;
  // Whether the panel counted as shown when the gesture that opened the tray menu began; set
  // when an item was chosen, taken by "Open Velmot".
  std::optional<bool> panel_shown_at_menu;
};

// The one instance; call only on the user-interface thread.
inline ShellCells& shell_cells() {
  static ShellCells cells;
  return cells;
}

}  // namespace velmot::app
