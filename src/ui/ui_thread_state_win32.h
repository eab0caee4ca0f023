// What only the user-interface thread touches of the panel and the reminder dialog: the dialog
// and its edit fields, the panel's scroll offsets, tray gesture, DPI and font. Workers never
// include this.
#pragma once

#include <windows.h>

#include <optional>

#include "os/display_scale.h"
#include "os/unique_win32.h"
#include "ui/panel_gesture.h"
#include "ui/panel_layout.h"

namespace velmot::ui {

struct UiThreadState {
  HWND reminder_dialog = nullptr;
  // The first edit field, given the focus whenever the dialog is opened.
  HWND reminder_title_edit = nullptr;
  HWND reminder_minutes_edit = nullptr;
  // Kept while the panel is hidden; changed only by the wheel.
  ui::PanelOffsets panel_offsets;
  PanelGesture panel_gesture;
  // The DPI the panel is drawn at, set each time it is placed, and the font for it.
  int panel_dpi = os::kBaseDpi;
  os::UniqueGdiObject panel_font;
  int panel_font_dpi = 0;  // the DPI panel_font was chosen for; 0 before the first placement
};

// The one instance; call only on the user-interface thread.
inline UiThreadState& ui_thread_state() {
  static UiThreadState state;
  return state;
}

}  // namespace velmot::ui
