// The hidden message window: the tray callback, the shell's "TaskbarCreated" broadcast, the tray
// retry timer, menu commands and the end of the Windows session.
#pragma once

#include <windows.h>

namespace velmot::app {

inline constexpr UINT_PTR kTrayRetryTimerId = 1;
inline constexpr UINT kTrayRetryPeriodMs = 4000;

LRESULT CALLBACK message_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmot::app
