/*
 * Ages calendar records by adding the keep time to their stamp, not subtracting the stamp from
 * now, which would wrap for stamps ahead of the clock.
 */
#include "storage/calendar_horizon.h"

#include "os/saturating.h"

namespace velmot::storage {

bool past_mark_horizon(const AppData& document, std::uint64_t now_ms) {
  return os::add_saturating(document.updated_at_ms, kTombstoneKeptMs) < now_ms;
}

bool drop_expired_tombstones(TombstoneMap& tombstones, std::uint64_t now_ms) {
  return std::erase_if(tombstones, [now_ms](const auto& entry) {
           // Strict: a mark stamped 1000 stays at 5,184,001,000 and goes one millisecond later.
           return os::add_saturating(entry.second, kTombstoneKeptMs) < now_ms;
         }) > 0;
}

bool drop_ended_events(EventMap& events, std::uint64_t now_ms) {
  return std::erase_if(events, [now_ms](const auto& entry) {
           return os::add_saturating(entry.second.end_ms, kEndedEventKeptMs) < now_ms;
         }) > 0;
}

}  // namespace velmot::storage
