#include "alarm/alarm_message.h"

#include <cstdio>

#include "os/text.h"

namespace velmot::alarm {

namespace {
constexpr std::size_t kTitleCharacters = 160;
}  // namespace

std::string safe_alarm_title(std::string_view title) {
  std::string kept;
  std::size_t pos = 0;
  // The limit counts code points before trimming, not bytes, so leading blanks use it up: 160
  // spaces followed by a name give "Calendar event".
  for (std::size_t count = 0; pos < title.size() && count < kTitleCharacters; ++count) {
    const char32_t cp = os::decode_utf8(title, pos);
    // C0 controls, DEL and C1 controls become spaces, so a line feed in a title cannot add a line
    // to the message.
    const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
    os::append_utf8(kept, control ? U' ' : cp);
  }
  const std::string_view trimmed = os::trim_white_space(kept);
  return trimmed.empty() ? std::string("Calendar event") : std::string(trimmed);
}

std::string scheduled_time_text(const std::optional<os::LocalDateTime>& local) {
  if (!local) return "Unknown local time";
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local->year, local->month, local->day, local->hour,
                local->minute);
  return text;
}

std::string alarm_message(std::string_view title, std::string_view scheduled_time, storage::SnoozePair snooze,
                          std::uint8_t tone_level) {
  // The meanings given to Yes, No and Cancel must agree with plain_box_result, which turns those
  // buttons into answers.
  return "Event: " + safe_alarm_title(title) + "\nScheduled time: " + std::string(scheduled_time) +
         "\n\nYes = snooze " + std::to_string(snooze.short_minutes) + " minutes. No = snooze " +
         std::to_string(snooze.long_minutes) +
         " minutes. Cancel = acknowledge.\nTone level: " + std::to_string(storage::tone_level_in_range(tone_level)) +
         "%.";
}


std::string_view source_text(storage::CalendarSource source) {
  switch (source) {
    case storage::CalendarSource::outlook: return "Outlook";
    case storage::CalendarSource::google: return "Google";
    case storage::CalendarSource::local: break;
  }
  return "local reminder";
}

AlarmBoxText alarm_box_text(std::string_view title, std::string_view scheduled_time, storage::CalendarSource source,
                            storage::SnoozePair snooze, std::uint8_t tone_level) {
  const auto button = [](std::uint32_t minutes) {
    return "Snooze " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  };
  // These values are all strings, so two in the wrong order would still compile and show under the
  // wrong label.
  return {safe_alarm_title(title),
          "Scheduled time: " + std::string(scheduled_time) + "\nCalendar: " + std::string(source_text(source)) +
              "\nTone level: " + std::to_string(storage::tone_level_in_range(tone_level)) + "%.",
          button(snooze.short_minutes), button(snooze.long_minutes),
          alarm_message(title, scheduled_time, snooze, tone_level)};
}

}  // namespace velmot::alarm
