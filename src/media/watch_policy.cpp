/*
 * Compares a player sample with the watcher's memory to decide what the watcher does next. The
 * facts from `change_facts` feed `resolve_step`, and the result of `item_changed` is meant for
 * `should_record`. These tests only read the memory, so updating it is left to the caller; only
 * `store_record` and `note_outcome` change what they are given.
 */
#include "media/watch_policy.h"

#include "os/saturating.h"
#include "storage/media_keys.h"

namespace velmot::media {

namespace {

std::uint64_t distance(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

}  // namespace

ChangeFacts change_facts(const WatcherMemory& memory, const PlayerSample& sample, std::uint64_t monotonic_ms) {
  ChangeFacts facts;
  // A previous length of 0 counts as not yet known, so the first real length does not look like
  // new media.
  facts.media_changed = sample.title != memory.previous_title ||
                        (memory.previous_duration_ms != 0 &&
                         distance(sample.duration_ms, memory.previous_duration_ms) > kMediaChangeDurationMs);
  // Saturating, so a huge position cannot wrap round to a small one and pass for a jump. After
  // 61000, a sample at 60000 is no jump, but 59999 is.
  facts.jumped_back = memory.previous_position_ms > os::add_saturating(sample.position_ms, kJumpBackMs);
  // Whole seconds, rounded down: 9999 ms counts as 9 and stays under the 10 s limit.
  facts.elapsed_seconds = os::subtract_saturating(monotonic_ms, memory.resolution_time_ms) / 1000;
  return facts;
}

ResolveStep resolve_step(const WatcherMemory& memory, const ChangeFacts& facts, std::uint32_t process_id) {
  const bool steady = !facts.media_changed && !facts.jumped_back && process_id == memory.previous_process_id;
  if (!memory.resolved_path) {
    return steady && facts.elapsed_seconds < kRetryWithoutPathSeconds ? ResolveStep::title_only : ResolveStep::full;
  }
  return steady && facts.elapsed_seconds < kRetryWithPathSeconds ? ResolveStep::keep : ResolveStep::full;
}

bool item_changed(const WatcherMemory& memory, std::string_view key, const std::optional<std::string>& path) {
  // A missing or empty path is no change, so a pass that fails to find the file does not make the
  // same item look new.
  return key != memory.recorded_key || (path && !path->empty() && *path != memory.recorded_path);
}

bool lookups_stale(const WatcherMemory& memory, std::string_view key, const std::optional<std::string>& path) {
  return key != memory.lookup_key || (path && !path->empty() && *path != memory.lookup_path);
}

bool is_recordable(const ItemIdentity& item, const std::optional<std::string>& path) {
  return (item.episode && !item.audio) || (item.audio && path);
}

bool should_record(const WatcherMemory& memory, bool changed, std::uint64_t position_ms, std::int32_t state_code) {
  const std::uint64_t moved = distance(position_ms, memory.recorded_position_ms);
  return changed || moved >= kRecordStepMs || (decode_play_state(state_code) != PlayState::Playing && moved != 0);
}

std::optional<storage::EpisodeInfoSerde> stored_episode(const ItemIdentity& item) {
  if (item.audio) return std::nullopt;
  return item.episode;
}

bool store_record(storage::MediaMap& media, storage::MediaProgress record) {
  const auto stored = media.find(record.key);
  if (stored != media.end()) {
    if (stored->second.updated_at_ms > record.updated_at_ms) return false;
    // Must come before the insertion, which overwrites the stored entry these values are taken
    // from.
    storage::keep_local_paths(record, stored->second);
  }
  // Copied because the call below moves `record`, its key included, into the map.
  std::string key = record.key;
  media.insert_or_assign(std::move(key), std::move(record));
  return true;
}

void note_outcome(std::optional<std::string>& warning, std::optional<OwnWarning>& own, WarningCause cause,
                  const Status& outcome) {
  if (!outcome) {
    warning = outcome.error().text;
    own = OwnWarning{outcome.error().text, cause};
    return;
  }
  // A success for another cause leaves both the warning and its ownership as they are.
  if (!own || own->cause != cause) return;
  if (warning == own->text) warning.reset();
  // Ownership ends even if another text has replaced the warning, so a later success cannot clear
  // a warning that merely reads the same.
  own.reset();
}

}  // namespace velmot::media
