// Showing and hiding the library panel from the tray.
#pragma once

#include <windows.h>

namespace velmot::app {

// Whether the panel exists and is visible now.
bool panel_visible();

// Hides the panel when it counted as shown as the user's gesture began (see panel_gesture.h);
// otherwise shows it, creating it on first use with `owner` as its owner.
void toggle_panel(HWND owner, bool shown_when_gesture_began);

}  // namespace velmot::app
