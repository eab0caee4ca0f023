// Looping playback of a WAV file held in memory (PlaySoundW with SND_MEMORY | SND_ASYNC |
// SND_LOOP), shared by the alarm box and the tray's test sound. Declared without Windows types;
// defined in tone_player_win32.cpp.
#pragma once

#include <string>

#include "alarm/sound_owner.h"

namespace velmot::alarm {

enum class ToneStart {
  replace,         // an alarm: whatever plays gives way
  unless_playing,  // the test sound: SND_NOSTOP, it does not start while another sound plays
};

// `wav` must stay alive and unchanged until the tone is stopped or replaced. 0 when it did not start.
SoundTicket play_looping_tone(const std::string& wav, ToneStart start);
// Stops the tone only while it is still the one playing.
void stop_tone(SoundTicket ticket);

}  // namespace velmot::alarm
