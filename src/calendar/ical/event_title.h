// The title rule of calendar events, shared by the feed import and local reminders.
#pragma once

#include <string>
#include <string_view>

namespace velmot::calendar::ical {

inline constexpr std::size_t kMaxTitleCharacters = 120;
inline constexpr std::string_view kUntitledEvent = "Untitled event";

// Control characters and white space become single blanks between words; at most 120 other
// characters are kept; blanks at both ends go. "Untitled event" when nothing is left.
// Invalid UTF-8 counts as U+FFFD.
std::string normalize_event_title(std::string_view text);

}  // namespace velmot::calendar::ical
