/*
 * Pins the exact words an alarm puts on screen, as plain string comparisons with no window
 * involved. Stored snooze lengths pass through effective_snooze_pair first, and the resulting pair
 * goes into alarm_message or alarm_box_text together with the raw title and tone level, which
 * those functions bring into range themselves. Title cleaning and time formatting are also tested
 * alone, because their odd inputs would blur the tests of the whole text.
 */
#include "alarm/alarm_message.h"

#include <gtest/gtest.h>

namespace velmot::alarm {
namespace {

struct MessageCase {
  const char* name;
  std::uint32_t stored_short, stored_long;
  std::uint8_t level;
  const char* tail;  // the text after the scheduled time
};

// Short stays within 1 to 60 minutes and long ends up above it: a stored 30 and 10 gives 30 and
// 31, and 0 and 0 gives 1 and 2.
const MessageCase kMessageCases[] = {
    {"Defaults", 5, 10, 70, "Yes = snooze 5 minutes. No = snooze 10 minutes. Cancel = acknowledge.\nTone level: 70%."},
    {"ZeroPairAndLevel", 0, 0, 0,
     "Yes = snooze 1 minutes. No = snooze 2 minutes. Cancel = acknowledge.\nTone level: 1%."},
    {"AboveTheLimits", 90, 200, 150,
     "Yes = snooze 60 minutes. No = snooze 120 minutes. Cancel = acknowledge.\nTone level: 100%."},
    {"LongNotLonger", 30, 10, 100,
     "Yes = snooze 30 minutes. No = snooze 31 minutes. Cancel = acknowledge.\nTone level: 100%."},
};

class AlarmMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(AlarmMessage, ExactText) {
  const MessageCase& c = GetParam();
  const std::string text = alarm_message("Standup", "2026-07-01 12:00",
                                         storage::effective_snooze_pair(c.stored_short, c.stored_long), c.level);
  EXPECT_EQ(text, std::string("Event: Standup\nScheduled time: 2026-07-01 12:00\n\n") + c.tail);
}

INSTANTIATE_TEST_SUITE_P(Alarm, AlarmMessage, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& i) { return std::string(i.param.name); });

TEST(AlarmBoxText, TitleAboveTimeCalendarAndLevelAndButtonsThatSayWhatTheyDo) {
  const AlarmBoxText text =
      alarm_box_text(" \tStandup\n", "2026-07-01 12:00", storage::CalendarSource::google,
                     storage::effective_snooze_pair(90, 200), 150);
  EXPECT_EQ(text.main_line, "Standup");
  EXPECT_EQ(text.details, "Scheduled time: 2026-07-01 12:00\nCalendar: Google\nTone level: 100%.");
  EXPECT_EQ(text.snooze_short, "Snooze 60 minutes");
  EXPECT_EQ(text.snooze_long, "Snooze 120 minutes");
  // The fallback has to offer the same lengths as the buttons, so the already limited 60 and 120
  // are passed here.
  EXPECT_EQ(text.fallback_message, alarm_message(" \tStandup\n", "2026-07-01 12:00", {60, 120}, 150));
  const AlarmBoxText shortest = alarm_box_text("", "x", storage::CalendarSource::local, {1, 2}, 1);
  EXPECT_EQ(shortest.main_line, "Calendar event");
  EXPECT_EQ(shortest.snooze_short, "Snooze 1 minute");
  EXPECT_EQ(shortest.snooze_long, "Snooze 2 minutes");
  EXPECT_EQ(source_text(storage::CalendarSource::outlook), "Outlook");
  EXPECT_EQ(source_text(storage::CalendarSource::local), "local reminder");
}

TEST(SafeAlarmTitle, ControlsBecomeBlanksThenCutTrimmedOrReplaced) {
  EXPECT_EQ(safe_alarm_title(std::string(300, 'x')), std::string(160, 'x'));
  // Characters, not bytes: 200 two-byte letters keep 160 letters.
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  // Each letter takes two bytes, so 160 letters are 320 bytes.
  EXPECT_EQ(safe_alarm_title(accents), accents.substr(0, 320));
  EXPECT_EQ(safe_alarm_title(" \t  \t "), "Calendar event");
  EXPECT_EQ(safe_alarm_title(""), "Calendar event");
  // The last two bytes are one character, the control U+009F; all three controls become blanks and
  // the trim leaves nothing.
  EXPECT_EQ(safe_alarm_title("\x01\x7f\xC2\x9F"), "Calendar event");
  EXPECT_EQ(safe_alarm_title("\tPlan\nreview\x1b!\r\n"), "Plan review !");
  // The cut comes before the trim: 158 blanks then "abcd" keep "ab".
  EXPECT_EQ(safe_alarm_title(std::string(158, ' ') + "abcd"), "ab");
}

TEST(ScheduledTimeText, ZeroPaddedOrUnknown) {
  // The 59 seconds are dropped, not rounded up to 07:05.
  EXPECT_EQ(scheduled_time_text(os::LocalDateTime{2026, 3, 5, 7, 4, 59}), "2026-03-05 07:04");
  EXPECT_EQ(scheduled_time_text(os::LocalDateTime{987, 12, 31, 23, 0, 0}), "0987-12-31 23:00");
  EXPECT_EQ(scheduled_time_text(std::nullopt), "Unknown local time");
}

}  // namespace
}  // namespace velmot::alarm
