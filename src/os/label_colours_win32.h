// Static labels of the dialogs: their own default is the button face, but the dialogs' class
// background is the window colour, so the labels are drawn on that.
#pragma once

#include <windows.h>

namespace velmot::os {

// The answer to WM_CTLCOLORSTATIC, whose wparam is the label's device context.
inline LRESULT label_on_window_colour(WPARAM wparam) {
  const HDC dc = reinterpret_cast<HDC>(wparam);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

}  // namespace velmot::os
