// What only the user-interface thread touches of the panel and the reminder dialog: the dialog
// and its edit fields, the panel's scroll offsets, tray gesture and scaled images, and the GDI+
// session. Workers never include this.
#pragma once

#include <windows.h>

#include <optional>

#include "os/unique_win32.h"
#include "ui/gdiplus_session_win32.h"
#include "ui/image_cache.h"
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
  // The panel's images, decoded and scaled to their card as bitmaps of GDI, which outlive the
  // GDI+ session; dropped when the panel hides.
  ui::ImageCache<os::UniqueGdiObject> panel_images;
  GdiplusSession gdiplus;
};

// The one instance; call only on the user-interface thread.
inline UiThreadState& ui_thread_state() {
  static UiThreadState state;
  return state;
}

}  // namespace velmot::ui
