// The body of data that the user-interface thread and the four workers share, behind the one
// lock of the system. Take the lock (SharedStateLock::lock) to read or change any field; a
// taker that finds it poisoned skips its change unless its own rules say otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "shared_state/signals.h"
#include "storage/state_store.h"

namespace velmot::shared_state {

struct SharedState {
  explicit SharedState(storage::StateStore opened) : store(std::move(opened)) {}

  storage::StateStore store;
  std::string media_status = "PotPlayer not detected";
  std::string calendar_status = "Calendar feeds not connected";
  std::optional<std::string> now_playing_title;
  std::optional<std::string> now_playing_detail;  // "Season {} · Episode {}" for an episode
  std::optional<std::string> warning;             // the panel shows "Warning: {}"
  // Feeds whose link the settings dialog changed since the sync worker last looked: the worker
  // drops what it kept of their last answer, and a result fetched meanwhile is stale.
  std::set<storage::CalendarSource> changed_feed_links;
  std::uint64_t now_playing_position_ms = 0;
  std::uint64_t now_playing_duration_ms = 0;
};

inline SharedStateHandle make_shared_state(storage::StateStore store) {
  return std::make_shared<SharedStateLock>(std::move(store));
}

// The shared state behind global_state, or null while it is not set.
inline SharedStateLock* global_shared_state() {
  const SharedStateHandle* handle = global_state.get();
  return handle ? handle->get() : nullptr;
}

}  // namespace velmot::shared_state
