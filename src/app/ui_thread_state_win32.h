// What only the user-interface thread touches: the dialogs, their first edit fields, the
// "TaskbarCreated" number and the GDI+ session. Workers never include this.
#pragma once

#include <windows.h>

#include "app/gdiplus_session_win32.h"

namespace velmot::app {

struct UiThreadState {
  HWND reminder_dialog = nullptr;
  HWND settings_dialog = nullptr;
  // The first edit field of each dialog, given the focus whenever the dialog is opened.
  HWND reminder_title_edit = nullptr;
  HWND outlook_link_edit = nullptr;
  // The number of the shell's "TaskbarCreated" broadcast; 0 until registered.
  UINT taskbar_created_message = 0;
  GdiplusSession gdiplus;
};

// The one instance; call only on the user-interface thread.
UiThreadState& ui_thread_state();

}  // namespace velmot::app
