// Which caller's sound the process is playing. Windows plays one sound per process, and
// stopping (PlaySoundW without a sound) stops whichever plays; the tray's five-second test must
// not stop an alarm tone that replaced its own. Each start hands out a ticket, and a stop acts
// only while that ticket's sound is still the one playing.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace velmot::alarm {

using SoundTicket = std::uint64_t;  // 0: no sound of the caller's plays

class SoundOwner {
 public:
  // Runs `play`, which says whether playback started; a started sound replaces any earlier one
  // and belongs to the returned ticket.
  SoundTicket start(const std::function<bool()>& play);
  // Runs `stop` only when `ticket` owns the sound playing now.
  void stop(SoundTicket ticket, const std::function<void()>& stop);

 private:
  std::mutex mutex_;  // held around the calls, so no start slips between a check and a stop
  SoundTicket owner_ = 0;
  SoundTicket last_ = 0;
};

}  // namespace velmot::alarm
