// The in-memory owner of the state: the loaded AppData with its file's location and the
// bookkeeping of cloud sharing. Every change of persisted data is saved with save_state while
// the caller holds the shared state lock; the store has no lock of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "os/result.h"
#include "storage/app_data.h"
#include "storage/feed_ids.h"

namespace velmot::storage {

// Milliseconds of a monotonic clock; signed so that instants before the clock's origin
// ("60 seconds before start-up") need no special case.
using MonotonicMs = std::int64_t;

inline constexpr std::int64_t kCloudIntervalMs = 60'000;

// The clocks the store reads; tests replace them.
struct StoreClocks {
  std::function<std::uint64_t()> now_ms;      // wall time, milliseconds since the Unix epoch
  std::function<MonotonicMs()> monotonic_ms;  // for the spacing of cloud reads and writes
};
StoreClocks system_clocks();

struct CloudReadAhead;  // cloud_state.h

struct StateStore {
  std::string state_path;                   // data folder joined with state.json
  std::string device_id;                    // this computer's name in the cloud folder
  std::optional<std::string> cloud_folder;  // none while no cloud folder is known
  MonotonicMs last_cloud_pull = 0;          // start of the last periodic cloud pull
  MonotonicMs last_cloud_write = 0;         // start of the last cloud pass
  AppData data;
  bool cloud_dirty = true;  // a local save the own cloud file does not hold yet
  StoreClocks clocks = system_clocks();
  // state.json as this store last wrote it, and the document time in those bytes: a save that
  // would write the same apart from that time writes nothing. None before the first write.
  std::optional<std::string> written_state;
  std::uint64_t written_state_at_ms = 0;
  FeedIds feed_ids;  // what each feed's last import here produced, kept in feed_ids_path
};

// True when at least 60 whole seconds have passed since `instant` on the store's monotonic clock.
bool cloud_interval_passed(const StateStore& store, MonotonicMs instant);

// LOCALAPPDATA joined with "Quorlin"; without LOCALAPPDATA, the current directory joined with
// ".quorlin-data".
Result<std::string> data_folder();

// Opens the store in the data folder at start-up: loads state.json (a missing file gives the
// default state, an unreadable one is preserved aside, one written by a newer version is
// refused untouched), brings older documents and keys up to date, pulls the cloud copies and
// saves once.
Result<StateStore> open_store();
// The same in a given folder.
Result<StateStore> open_store_in(const std::string& folder, StoreClocks clocks = system_clocks());

// Encodes `data` and replaces the file at `path` with it atomically.
Status write_document(const std::string& path, const AppData& data);

// Stamps and writes state.json atomically, unless the document apart from its time is what the
// store last wrote; then nothing is written and the document keeps the time of the file. Drops
// the tombstones past their horizon first. When 60 seconds have passed since the last cloud pass
// began, also runs one. On a failed write the in-memory state stays for the next save.
// `read_ahead` serves the cloud pass (cloud_state.h).
Status save_state(StateStore& store, const CloudReadAhead* read_ahead = nullptr);

// The file of `feed_ids`: kFeedIdsFileName beside state.json (never in the cloud folder).
std::string feed_ids_path(const StateStore& store);

// The write of save_state without its cloud pass, for the cloud pass itself: stamps the document
// with `stamp` when given (otherwise it keeps its time) and writes it unless nothing but its time
// changed since the last write. True when the file was written; marks nothing unshared.
Result<bool> write_state_if_changed(StateStore& store, std::optional<std::uint64_t> stamp);

}  // namespace velmot::storage
