// Opening the reminder and calendar settings dialogs: one window each, brought to the front
// when it is already open.
#pragma once

#include <windows.h>

namespace velmot::app {

void open_reminder_dialog(HWND owner);
void open_settings_dialog(HWND owner);

}  // namespace velmot::app
