// The window procedure of the reminder dialog, class "QuorlinReminderDialog": a title and a
// number of minutes from now, "Add reminder" and "Cancel".
#pragma once

#include <windows.h>

namespace velmot::ui {

inline constexpr WORD kAddReminderId = 2101;
inline constexpr WORD kCancelReminderId = 2102;

LRESULT CALLBACK reminder_dialog_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace velmot::ui
