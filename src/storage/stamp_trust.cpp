#include "storage/stamp_trust.h"

#include "os/saturating.h"

namespace velmot::storage {

std::uint64_t trusted_until(std::uint64_t now_ms) { return os::add_saturating(now_ms, kClockMarginMs); }

}  // namespace velmot::storage
