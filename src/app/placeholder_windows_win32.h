// Window procedures of the panel and the two dialogs until their own arrive: plain windows
// that keep the dialog handles right when they are destroyed.
#pragma once

#include <windows.h>

namespace velmot::app {

LRESULT CALLBACK panel_window_proc_placeholder(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK reminder_dialog_proc_placeholder(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK settings_dialog_proc_placeholder(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmot::app
