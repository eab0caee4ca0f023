// How long calendar records outlive their use. A deletion mark is needed only until every
// computer of the user has seen it; computers that share a folder sync at least every few weeks,
// so a mark older than 60 days is dropped. An event that ended more than a day ago is forgotten by
// the alarm worker; a copy of one that arrives from another computer (one that was away longer
// than the marks are kept) is dropped on arrival, so old events cannot come back.
#pragma once

#include <cstdint>

#include "storage/app_data.h"

namespace velmot::storage {

inline constexpr std::uint64_t kTombstoneKeptMs = 60ull * 86'400'000;
inline constexpr std::uint64_t kEndedEventKeptMs = 86'400'000;

// True when the document was last saved more than kTombstoneKeptMs before `now_ms`: the marks of
// what was deleted since may be gone everywhere, so its events could come back. Such a file (a
// computer switched off for months) is left out of every pull, though not deleted, until its
// computer writes it again.
bool past_mark_horizon(const AppData& document, std::uint64_t now_ms);

// Removes the tombstones whose time lies more than kTombstoneKeptMs before `now_ms`; true when
// any was removed. A tombstone from a clock ahead of ours is kept until it is as old.
bool drop_expired_tombstones(TombstoneMap& tombstones, std::uint64_t now_ms);

// Removes the events whose end lies more than kEndedEventKeptMs before `now_ms`, without marking
// them deleted; true when any was removed. For copies from elsewhere; the alarm worker forgets
// this computer's own.
bool drop_ended_events(EventMap& events, std::uint64_t now_ms);

}  // namespace velmot::storage
