#include "alarm/alarm_answer.h"

#include <gtest/gtest.h>

namespace velmot::alarm {
namespace {

struct BoxCase {
  BoxResult result;
  bool closed_by_closer;
  AlarmAnswer want;
};

// An answer given just before Exit stays the user's: the closer can still find the box while it
// goes and post WM_CLOSE to it, but that message only makes a box return as closed without an
// answer. Closing the task dialog puts the alarm off; the plain box's Cancel acknowledges it.
TEST(AnswerOfBox, ClosingSnoozesAndOnlyAClosingAfterTheCloserIsTheProgramStopping) {
  const BoxCase cases[] = {
      {BoxResult::snooze_short, false, AlarmAnswer::snooze_short},
      {BoxResult::snooze_long, false, AlarmAnswer::snooze_long},
      {BoxResult::acknowledge, false, AlarmAnswer::acknowledge},
      {BoxResult::dismissed, false, AlarmAnswer::snooze_short},
      {BoxResult::cancel, false, AlarmAnswer::acknowledge},
      {BoxResult::none, false, AlarmAnswer::interrupted},
      {BoxResult::snooze_short, true, AlarmAnswer::snooze_short},
      {BoxResult::snooze_long, true, AlarmAnswer::snooze_long},
      {BoxResult::acknowledge, true, AlarmAnswer::acknowledge},
      {BoxResult::dismissed, true, AlarmAnswer::interrupted},
      {BoxResult::cancel, true, AlarmAnswer::interrupted},
      {BoxResult::none, true, AlarmAnswer::interrupted},
  };
  for (const BoxCase& c : cases) {
    EXPECT_EQ(answer_of_box(c.result, c.closed_by_closer), c.want)
        << static_cast<int>(c.result) << " closed=" << c.closed_by_closer;
  }
}

}  // namespace
}  // namespace velmot::alarm
