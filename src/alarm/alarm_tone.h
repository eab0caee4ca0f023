// The alarm sound: a complete WAV file synthesised in memory for PlaySoundW with SND_MEMORY.
// Two seconds of mono 16-bit PCM at 22050 Hz: 880 Hz for 0.32 s, silence to 0.5 s, 660 Hz for
// 0.32 s, silence to 1 s, repeated once; the pattern loops without a seam.
#pragma once

#include <cstdint>
#include <string>

namespace velmot::alarm {

inline constexpr std::size_t kAlarmToneBytes = 88244;

// `level` is the tone level in percent as stored (alarm_volume_percent): 0 counts as 1, values
// above 100 as 100. Pure; callable from any thread.
std::string alarm_tone_wav(std::uint8_t level);

}  // namespace velmot::alarm
