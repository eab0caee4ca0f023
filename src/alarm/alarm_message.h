// The texts of the alarm box: its title, its lines and buttons, the message of the plain box
// shown when the task dialog cannot be, and the warning left when it was interrupted. Pure; the
// Windows side only shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/local_time.h"
#include "storage/alarm_settings.h"
#include "storage/app_data.h"

namespace velmot::alarm {

inline constexpr std::string_view kAlarmBoxTitle = "Quorlin Calendar Alarm";
inline constexpr std::string_view kAlarmInterruptedWarning =
    "The calendar alarm window was interrupted; the alarm will retry.";

// Characters below U+0020 and from U+007F to U+009F become blanks, the first 160 characters
// are kept, white space at both ends goes; "Calendar event" when nothing is left.
std::string safe_alarm_title(std::string_view title);

// "YYYY-MM-DD HH:MM", or "Unknown local time" without a local time.
std::string scheduled_time_text(const std::optional<os::LocalDateTime>& local);

// "Event: {}\nScheduled time: {}\n\nYes = snooze {} minutes. No = snooze {} minutes. Cancel =
// acknowledge.\nTone level: {}%." with the title made safe, the effective snooze pair and the
// tone level as stored (0 shows as 1, above 100 as 100).
std::string alarm_message(std::string_view title, std::string_view scheduled_time, storage::SnoozePair snooze,
                          std::uint8_t tone_level);

inline constexpr std::string_view kAcknowledgeButton = "Acknowledge";

// What the task dialog shows: the event's title as its main line, below it the time, the
// calendar and the tone level, and one button per answer, each saying what it does.
struct AlarmBoxText {
  std::string main_line;     // the title made safe
  std::string details;       // "Scheduled time: {}\nCalendar: {}\nTone level: {}%."
  std::string snooze_short;  // "Snooze {} minutes"
  std::string snooze_long;
  std::string fallback_message;  // alarm_message, for the plain box

  bool operator==(const AlarmBoxText&) const = default;
};

// "Outlook", "Google" or "local reminder".
std::string_view source_text(storage::CalendarSource source);

AlarmBoxText alarm_box_text(std::string_view title, std::string_view scheduled_time, storage::CalendarSource source,
                            storage::SnoozePair snooze, std::uint8_t tone_level);

}  // namespace velmot::alarm
