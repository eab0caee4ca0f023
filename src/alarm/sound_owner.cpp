/*
 * One mutex covers both calls, and each successful start takes the next number; a failed start
 * leaves the earlier owner in place.
 */
#include "alarm/sound_owner.h"

namespace velmot::alarm {

SoundTicket SoundOwner::start(const std::function<bool()>& play) {
  std::lock_guard lock(mutex_);
  if (!play()) return 0;
  owner_ = ++last_;
  return owner_;
}

void SoundOwner::stop(SoundTicket ticket, const std::function<void()>& stop) {
  std::lock_guard lock(mutex_);
  if (ticket == 0 || ticket != owner_) return;
  stop();
  owner_ = 0;
}

}  // namespace velmot::alarm
