// The window procedure of the calendar settings dialog ("QuorlinCalendarSettingsDialog"): two
// masked fields for the feed links, their explanations, Save, Sync now and Cancel. The window
// itself is created and re-shown by open_settings_dialog. User-interface thread only.
#pragma once

#include <windows.h>

namespace velmot::calendar {

LRESULT CALLBACK settings_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmot::calendar
