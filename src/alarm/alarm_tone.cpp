#include "alarm/alarm_tone.h"

#include <algorithm>
#include <cmath>

#include "storage/alarm_settings.h"

namespace velmot::alarm {

namespace {

constexpr std::uint32_t kSampleRate = 22050;
constexpr std::uint32_t kSampleCount = 44100;
constexpr std::uint32_t kDataBytes = kSampleCount * 2;

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// Every step in single precision and in this order, so the bytes are the same on every build.
std::int16_t sample_at(std::uint32_t i, float gain) {
  const float t = static_cast<float>(i) / static_cast<float>(kSampleRate);
  if (std::fmod(t, 0.5f) >= 0.32f) return 0;
  const float frequency = std::fmod(t, 1.0f) < 0.5f ? 880.0f : 660.0f;
  // The sine is the correctly rounded single-precision value, taken through double precision:
  // the C libraries' sinf differ in the last place now and then, and the bytes must not.
  const float phase = (t * frequency) * 6.2831855f;
  float v = static_cast<float>(std::sin(static_cast<double>(phase)));
  v = ((v * 0.72f) * gain) * 32767.0f;
  v = std::clamp(v, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(v);
}

}  // namespace

std::string alarm_tone_wav(std::uint8_t level) {
  const float gain = static_cast<float>(storage::tone_level_in_range(level)) / 100.0f;

  std::string wav;
  wav.reserve(kAlarmToneBytes);
  wav += "RIFF";
  put_u32(wav, kAlarmToneBytes - 8);
  wav += "WAVEfmt ";
  put_u32(wav, 16);
  put_u16(wav, 1);  // PCM
  put_u16(wav, 1);  // mono
  put_u32(wav, kSampleRate);
  put_u32(wav, kSampleRate * 2);
  put_u16(wav, 2);
  put_u16(wav, 16);
  wav += "data";
  put_u32(wav, kDataBytes);
  for (std::uint32_t i = 0; i < kSampleCount; ++i) put_u16(wav, static_cast<std::uint16_t>(sample_at(i, gain)));
  return wav;
}

}  // namespace velmot::alarm
