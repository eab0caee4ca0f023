// The calendar settings dialog's window and its two link fields while it is open, null
// otherwise. Only the user-interface thread touches them; the shell opens the dialog and routes
// its keys through them.
#pragma once

#include <windows.h>

namespace velmot::calendar {

struct SettingsDialogCells {
  HWND dialog = nullptr;
  // The first field is given the focus whenever the dialog is opened.
  HWND outlook_link_edit = nullptr;
  HWND google_link_edit = nullptr;
};

// The one instance; call only on the user-interface thread.
inline SettingsDialogCells& settings_dialog_cells() {
  static SettingsDialogCells cells;
  return cells;
}

}  // namespace velmot::calendar
