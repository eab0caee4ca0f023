// The window procedure of the library panel, class "QuorlinPanelWindow": painting, clicks on
// the cards, the wheel, a change of DPI, and hiding itself when it loses the focus.
#pragma once

#include <windows.h>

#include <optional>

#include "os/display_scale.h"

namespace velmot::ui {

LRESULT CALLBACK panel_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Where the panel goes now: in the work area of the monitor with the notification area, at that
// monitor's DPI (or `monitor_dpi`) or less where it would not fit.
os::WindowPlacement panel_placement(std::optional<int> monitor_dpi = std::nullopt);

// Moves and sizes `panel` to `placement` and draws it at its DPI from then on; the image
// preparer learns the new view.
void place_panel(HWND panel, const os::WindowPlacement& placement);

}  // namespace velmot::ui
