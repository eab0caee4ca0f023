// Running the tray menu's commands on the user-interface thread.
#pragma once

#include <windows.h>

namespace velmot::app {

// Runs one menu command; unknown ids do nothing.
void run_tray_command(HWND window, WORD id);

}  // namespace velmot::app
