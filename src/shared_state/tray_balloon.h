// Warning balloons on the tray icon, callable from any thread (the calendar sync worker and
// the power monitor use it).
#pragma once

#include <string_view>

namespace velmot::app {

// Shows `text` (at most 255 UTF-16 units are used) under the title "Velmot calendar warning".
// False, without doing anything, while the icon is not in the notification area; otherwise
// whether the shell accepted the balloon.
bool show_tray_balloon(std::string_view text);

}  // namespace velmot::app
