// The tray menu as a popup menu at the cursor.
#pragma once

#include <windows.h>

namespace velmot::app {

// Builds the tray menu with the current check marks, tracks it at the cursor and posts the
// chosen command to `window` once the menu has gone.
void open_tray_menu(HWND window);

}  // namespace velmot::app
