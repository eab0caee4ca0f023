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
// goes and post WM_CLOSE to it, but only Cancel is what that message makes the box return.
TEST(AnswerOfBox, OnlyCancelAfterTheCloserIsTheProgramStopping) {
  const BoxCase cases[] = {
      {BoxResult::yes, false, AlarmAnswer::snooze_short},    {BoxResult::no, false, AlarmAnswer::snooze_long},
      {BoxResult::cancel, false, AlarmAnswer::acknowledge},  {BoxResult::none, false, AlarmAnswer::interrupted},
      {BoxResult::yes, true, AlarmAnswer::snooze_short},     {BoxResult::no, true, AlarmAnswer::snooze_long},
      {BoxResult::cancel, true, AlarmAnswer::interrupted},   {BoxResult::none, true, AlarmAnswer::interrupted},
  };
  for (const BoxCase& c : cases) {
    EXPECT_EQ(answer_of_box(c.result, c.closed_by_closer), c.want)
        << static_cast<int>(c.result) << " closed=" << c.closed_by_closer;
  }
}

}  // namespace
}  // namespace velmot::alarm
