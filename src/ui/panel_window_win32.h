// The window procedure of the library panel, class "QuorlinPanelWindow": painting, clicks on
// the cards, the wheel, and hiding itself when it loses the focus.
#pragma once

#include <windows.h>

namespace velmot::ui {

LRESULT CALLBACK panel_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmot::ui
