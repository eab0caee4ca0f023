// Showing and hiding the library panel from the tray.
#pragma once

#include <windows.h>

namespace velmot::app {

// Shows or hides the library panel, creating it on first use with `owner` as its owner.
void toggle_panel(HWND owner);

}  // namespace velmot::app
