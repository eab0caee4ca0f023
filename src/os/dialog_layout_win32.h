// The dialogs' controls laid out from their tables of units at the dialog's DPI, with a font
// made for it, and laid out again when the DPI changes.
#pragma once

#include <windows.h>

#include <span>

#include "os/display_scale.h"
#include "os/unique_win32.h"

namespace velmot::os {

struct ControlBox {
  int x, y, width, height;  // in units of 1/96 inch, in the dialog's client area
};

// The DPI a dialog of `width` x `height` units (its whole window) opens at: the primary monitor's,
// or less where the dialog would not fit that monitor's work area.
int dialog_dpi(int width, int height);

// The DPI that the dialog's creator passed as the creation parameter, read in its WM_CREATE.
inline int created_dpi(LPARAM create_lparam) {
  const auto* create = reinterpret_cast<const CREATESTRUCTW*>(create_lparam);
  const auto dpi = static_cast<int>(reinterpret_cast<INT_PTR>(create->lpCreateParams));
  return dpi > 0 ? dpi : kBaseDpi;
}

// Marks `control` as the one of box `index` of its dialog's table, for lay_out_controls.
void mark_control(HWND control, std::size_t index);

// Moves every marked control of `dialog` to its box at `dpi` and gives it `font` (null: the
// controls' own default font).
void lay_out_controls(HWND dialog, std::span<const ControlBox> boxes, int dpi, HFONT font);

// For WM_DPICHANGED: moves `dialog` to the rectangle Windows suggests for the new `dpi`, lays its
// controls out there with a font made for it, and keeps that font in `font`.
void change_dialog_dpi(HWND dialog, std::span<const ControlBox> boxes, int dpi, const RECT& suggested,
                       UniqueGdiObject& font);

}  // namespace velmot::os
