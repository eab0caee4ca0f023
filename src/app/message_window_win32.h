// The hidden message window: the tray callback, the shell's "TaskbarCreated" broadcast, the tray
// retry timer, menu commands, a second start's request for the panel and the end of the Windows
// session.
#pragma once

#include <windows.h>

namespace velmot::app {

inline constexpr UINT_PTR kTrayRetryTimerId = 1;
inline constexpr UINT kTrayRetryPeriodMs = 4000;

// Shows the balloon of shell_cells().crash_to_tell once the icon is there, and records that it
// was told.
void tell_crash_once_icon_is_there();

// The registered message by which a second start of velmot.exe asks this one to show its panel.
inline constexpr const wchar_t* kShowPanelMessageName = L"QuorlinShowPanel";

LRESULT CALLBACK message_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmot::app
