// The notification-area icon of the message window: id 1, callback WM_APP + 1.
#pragma once

#include <windows.h>

#include <string_view>

#include "os/result.h"

namespace velmot::app {

inline constexpr UINT kTrayIconId = 1;
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;
// The icon group of velmot.exe's resources (velmot_icon.rc.in).
inline constexpr WORD kAppIconId = 1;

// Stores `window` in shared_state::tray_window and adds the icon, or updates the entry when the shell still
// holds it; shared_state::tray_icon_added tells whether the shell has it. Fails with "Windows notification
// area is not available yet".
Status add_tray_icon(HWND window);
// Removes the icon if it was added (clearing shared_state::tray_icon_added in the same exchange).
void delete_tray_icon(HWND window);
// Shows `text` (at most 255 UTF-16 units are used) as a balloon under the title "Velmot calendar
// warning". False, without doing anything, while the icon is not in the notification area;
// otherwise whether the shell accepted the balloon. Start-up registers it as the workers'
// shared_state::show_tray_balloon.
bool show_tray_balloon(std::string_view text);
// The same as an information under the title "Velmot", for what the program says of itself.
bool show_tray_notice(std::string_view text);

}  // namespace velmot::app
