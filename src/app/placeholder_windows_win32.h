// The window procedure of the calendar settings dialog until its own arrives: a plain window
// that keeps the dialog handles right when it is destroyed.
#pragma once

#include <windows.h>

namespace velmot::app {

LRESULT CALLBACK settings_dialog_proc_placeholder(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmot::app
