#include "alarm/sound_owner.h"

#include <gtest/gtest.h>

namespace velmot::alarm {
namespace {

TEST(SoundOwner, AStopLeavesASoundThatReplacedItsOwn) {
  SoundOwner owner;
  int stops = 0;
  const auto stop = [&] { ++stops; };
  const SoundTicket test_sound = owner.start([] { return true; });
  const SoundTicket alarm_tone = owner.start([] { return true; });  // the alarm replaces it
  ASSERT_NE(test_sound, 0u);
  ASSERT_NE(alarm_tone, test_sound);
  owner.stop(test_sound, stop);  // the test's five seconds end while the box is open
  EXPECT_EQ(stops, 0);
  owner.stop(alarm_tone, stop);  // the box is answered
  EXPECT_EQ(stops, 1);
  owner.stop(alarm_tone, stop);
  EXPECT_EQ(stops, 1);
}

TEST(SoundOwner, ASoundThatDidNotStartOwnsNothing) {
  SoundOwner owner;
  int stops = 0;
  const SoundTicket alarm_tone = owner.start([] { return true; });
  const SoundTicket refused = owner.start([] { return false; });  // SND_NOSTOP while the alarm plays
  EXPECT_EQ(refused, 0u);
  owner.stop(refused, [&] { ++stops; });
  EXPECT_EQ(stops, 0);
  owner.stop(alarm_tone, [&] { ++stops; });
  EXPECT_EQ(stops, 1);
}

}  // namespace
}  // namespace velmot::alarm
