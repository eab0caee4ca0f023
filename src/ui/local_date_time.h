// The panel's date and time of an instant on the computer's clock.
#pragma once

#include <cstdint>
#include <string>

namespace velmot::ui {

// "{:02}/{:02} {:02}:{:02}" of day, month, hour and minute in the computer's zone, with the
// rules in force at that date; "--/-- --:--" for an instant that cannot be converted.
std::string format_local_date_time(std::uint64_t ms);

}  // namespace velmot::ui
