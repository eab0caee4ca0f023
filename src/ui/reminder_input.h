// What the reminder dialog's "Add reminder" does with the two typed fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shared_state/signals.h"

namespace velmot::ui {

inline constexpr std::string_view kReminderInputWarning = "Enter a title and a time from 1 to 10080 minutes.";
inline constexpr std::string_view kReminderBoxText = "Enter a reminder title and a time from 1 to 10080 minutes.";
inline constexpr std::string_view kReminderBoxCaption = "Reminder details needed";

// An unsigned 32-bit decimal number with an optional leading "+"; nothing for any other text,
// a lone sign or an overflow.
std::optional<std::uint32_t> parse_reminder_minutes(std::string_view text);

// Adds the local reminder that the fields describe (both trimmed of white space; the title not
// empty, 1 to 10080 minutes from `now_ms`) and clears `warning`. True when it was stored and
// saved; false leaves the fields for the user to mend: the input warning for invalid input,
// the save error's text after a failed save, nothing stored for a missing or poisoned state.
// The caller requests a repaint either way.
bool add_reminder_from_fields(shared_state::SharedStateLock* state, std::string_view title_field,
                              std::string_view minutes_field, std::uint64_t now_ms);

}  // namespace velmot::ui
