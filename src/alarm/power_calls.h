// The power monitor's calls as Windows answers them: SetThreadExecutionState for the calling
// thread and one unnamed waitable timer with the resume flag. Defined in power_calls_win32.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "alarm/power_plan.h"

namespace velmot::alarm {

// Creates the timer at once (it may be absent when Windows refuses); `balloon` shows a warning
// on the tray icon and says whether it was shown. Use it on the thread it was made on.
std::unique_ptr<PowerCalls> windows_power_calls(std::function<bool(std::string_view)> balloon);

}  // namespace velmot::alarm
