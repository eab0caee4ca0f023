/*
 * Checks the alarm sound byte by byte: header, length, beep pattern and loudness. Small readers
 * take little-endian numbers out of the returned string, and sample() uses them to fetch the
 * signed 16-bit values that follow the 44-byte header. Pitch is judged by counting sign changes
 * and loudness by the largest absolute sample.
 */
#include "alarm/alarm_tone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace velmot::alarm {
namespace {

std::uint32_t u32_at(const std::string& b, std::size_t at) {
  // Plain char may be signed, and a byte such as 0x88 would then widen to 0xFFFFFF88 and set all
  // the higher bits, hence the step through unsigned char.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t u16_at(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// There is no range check: i has to stay below 44100, the number of samples in two seconds.
std::int16_t sample(const std::string& wav, std::size_t i) {
  return static_cast<std::int16_t>(u16_at(wav, 44 + 2 * i));
}

// Counts sign changes over [from, to): a tone of f Hz crosses zero about 2 f times a second.
int zero_crossings(const std::string& wav, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    // Zero counts as not negative, so silence followed by a positive sample adds no crossing.
    if ((sample(wav, i - 1) < 0) != (sample(wav, i) < 0)) ++n;
  }
  return n;
}

TEST(AlarmTone, HeaderFields) {
  const std::string wav = alarm_tone_wav(70);
  // 2 s x 22050 samples x 2 bytes = 88200, plus 44 bytes of header.
  ASSERT_EQ(wav.size(), 88244u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own tag and size field: 88244 - 8 = 88236.
  EXPECT_EQ(u32_at(wav, 4), 88236u);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32_at(wav, 16), 16u);
  EXPECT_EQ(u16_at(wav, 20), 1u);
  EXPECT_EQ(u16_at(wav, 22), 1u);
  EXPECT_EQ(u32_at(wav, 24), 22050u);
  EXPECT_EQ(u32_at(wav, 28), 44100u);
  EXPECT_EQ(u16_at(wav, 32), 2u);
  EXPECT_EQ(u16_at(wav, 34), 16u);
  EXPECT_EQ(wav.substr(36, 4), "data");
  EXPECT_EQ(u32_at(wav, 40), 88200u);
}

TEST(AlarmTone, SizeIsTheSameForEveryLevel) {
  for (int level : {0, 1, 37, 100, 101, 255}) {
    EXPECT_EQ(alarm_tone_wav(static_cast<std::uint8_t>(level)).size(), kAlarmToneBytes) << level;
  }
}

TEST(AlarmTone, BeepsAndPauses) {
  const std::string wav = alarm_tone_wav(100);
  EXPECT_EQ(sample(wav, 0), 0);
  EXPECT_NE(sample(wav, 1), 0);
  // The beep ends at 0.32 x 22050 = 7056 and the next starts at 11025, which is 0.5 s. There the
  // 660 Hz sine has made 330 whole turns and is back near zero, so the check for sound uses sample
  // 11026.
  for (std::size_t i = 7056; i <= 11024; ++i) ASSERT_EQ(sample(wav, i), 0) << i;
  EXPECT_NE(sample(wav, 11026), 0);
  // 0.32 s of 880 Hz and of 660 Hz: about 563 and 422 zero crossings.
  EXPECT_NEAR(zero_crossings(wav, 0, 7056), 563, 3);
  EXPECT_NEAR(zero_crossings(wav, 11025, 18081), 422, 3);
  // The second second repeats the pattern: silence again from t = 1.32 s to 1.5 s.
  for (std::size_t i = 29107; i <= 33074; ++i) ASSERT_EQ(sample(wav, i), 0) << i;
  EXPECT_NEAR(zero_crossings(wav, 22050, 29106), 563, 3);
}

TEST(AlarmTone, PeakFollowsTheLevel) {
  const auto peak = [](const std::string& wav) {
    int p = 0;
    for (std::size_t i = 0; i < 44100; ++i) p = std::max(p, std::abs(static_cast<int>(sample(wav, i))));
    return p;
  };
  // Full level peaks at 0.72 of the 16-bit maximum: 32767 x 0.72 = 23592.24, cut to 23592.
  EXPECT_EQ(peak(alarm_tone_wav(100)), 23592);
  EXPECT_NEAR(peak(alarm_tone_wav(50)), 11796, 1);
  EXPECT_NEAR(peak(alarm_tone_wav(25)), 5898, 1);
}

TEST(AlarmTone, LevelsOutsideTheRangeAreClamped) {
  EXPECT_EQ(alarm_tone_wav(0), alarm_tone_wav(1));
  EXPECT_EQ(alarm_tone_wav(100), alarm_tone_wav(255));
  // Neighbouring levels at both ends still differ, so the clamp does not swallow levels inside 1
  // to 100.
  EXPECT_NE(alarm_tone_wav(1), alarm_tone_wav(2));
  EXPECT_NE(alarm_tone_wav(99), alarm_tone_wav(100));
}

}  // namespace
}  // namespace velmot::alarm
