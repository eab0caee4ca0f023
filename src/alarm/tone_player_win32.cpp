/*
 * Passes PlaySoundW calls through one SoundOwner shared by the whole process, which decides
 * whether a stop still applies.
 */
#include "alarm/tone_player.h"

#include <windows.h>
#include <mmsystem.h>

namespace velmot::alarm {

namespace {
SoundOwner& process_sound() {
  static SoundOwner owner;
  return owner;
}
}  // namespace

SoundTicket play_looping_tone(const std::string& wav, ToneStart start) {
  // With SND_NOSTOP a busy player makes PlaySoundW return FALSE, so the caller gets ticket 0.
  const DWORD flags = SND_MEMORY | SND_ASYNC | SND_LOOP | (start == ToneStart::unless_playing ? SND_NOSTOP : 0);
  return process_sound().start(
      [&] { return PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, flags) != FALSE; });
}

void stop_tone(SoundTicket ticket) {
  process_sound().stop(ticket, [] { PlaySoundW(nullptr, nullptr, 0); });
}

}  // namespace velmot::alarm
