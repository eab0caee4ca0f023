// What only the user-interface thread touches: the dialogs and their edit fields, the
// "TaskbarCreated" number, the panel's scroll offsets, tray gesture and scaled images, and the
// GDI+ session.
// Workers never include this. Header-only, so the panel and the dialogs use it without
// linking the shell.
#pragma once

#include <windows.h>

#include <optional>

#include "ui/gdiplus_session_win32.h"
#include "ui/panel_gesture.h"
#include "os/unique_win32.h"
#include "ui/image_cache.h"
#include "ui/panel_layout.h"

namespace velmot::ui {

struct UiThreadState {
  HWND reminder_dialog = nullptr;
  HWND settings_dialog = nullptr;
  // The first edit field of each dialog, given the focus whenever the dialog is opened.
  HWND reminder_title_edit = nullptr;
  HWND outlook_link_edit = nullptr;
  HWND reminder_minutes_edit = nullptr;  // the reminder dialog's second field
  HWND google_link_edit = nullptr;       // the settings dialog's second field
  // The number of the shell's "TaskbarCreated" broadcast; 0 until registered.
  UINT taskbar_created_message = 0;
  // Kept while the panel is hidden; changed only by the wheel.
  ui::PanelOffsets panel_offsets;
  PanelGesture panel_gesture;
  // Whether the panel counted as shown when the gesture that opened the tray menu began; set
  // when an item was chosen, taken by "Open Velmot".
  std::optional<bool> panel_shown_at_menu;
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
