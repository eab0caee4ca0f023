/*
 * Follows a media player in a polling loop: each pass samples the player, works out which file is
 * open and which item that is, publishes it to the shared state, and may store a progress record.
 * WatcherMemory belongs to the loop and carries the last sample, the looked-up title and pictures,
 * and the last recorded position from pass to pass, so its fields must be updated only after they
 * have been compared. The shared state is locked in short separate steps, with player polling,
 * file resolution and tag reading between them. A step that finds the lock poisoned does nothing.
 */
#include "media/media_watcher.h"

#include "media/audio_tag_reader.h"
#include "media/cover_art.h"
#include "media/recognition.h"
#include "os/os.h"
#include "shared_state/shared_state.h"
#include "storage/cloud_state.h"
#include "storage/media_title.h"
#include "storage/state_store.h"

namespace velmot::media {

namespace {

// cloud_tick with its outcome noted for the watcher's own warning; false when it failed. The
// check does nothing until a minute after its last run, so only a run shows that an earlier
// failure has passed.
bool cloud_check(shared_state::SharedState& shared, WatcherMemory& memory, const storage::CloudReadAhead* read_ahead) {
  // Copied before the tick, because a run is recognised by a changed value; read afterwards, the
  // two would match and a success would never be noted.
  const storage::MonotonicMs last_run = shared.store.last_cloud_pull;
  const Status checked = storage::cloud_tick(shared.store, read_ahead);
  if (!checked || shared.store.last_cloud_pull != last_run) {
    note_outcome(shared.warning, memory.own_warning, WarningCause::cloud_check, checked);
  }
  return checked.ok();
}

// The cloud folder's files, read with the lock released when the check or a save of this pass
// may read them: meanwhile the panel, the alarm worker and the others keep the lock.
std::optional<storage::CloudReadAhead> read_cloud_ahead(shared_state::SharedStateLock& state,
                                                        const WatchServices& services) {
  std::optional<std::string> folder;
  {
    // The guard lives only in this inner block, while the folder name outlives it for the read
    // below.
    auto shared = state.lock();
    if (shared.poisoned()) return std::nullopt;
    folder = storage::cloud_folder_due(shared->store);
  }
  if (!folder) return std::nullopt;
  return storage::read_cloud_ahead(*folder, services.read_cloud_file);
}

void cloud_step(shared_state::SharedStateLock& state, WatcherMemory& memory, const storage::CloudReadAhead* read_ahead) {
  auto shared = state.lock();
  if (shared.poisoned()) return;
  cloud_check(*shared, memory, read_ahead);
}

void publish_not_detected(shared_state::SharedStateLock& state) {
  auto shared = state.lock();
  if (shared.poisoned()) return;
  // Only the published fields are cleared. The previous and recorded values in WatcherMemory stay,
  // so a player that comes back is compared with its last detected sample.
  shared->now_playing_title.reset();
  shared->now_playing_detail.reset();
  shared->now_playing_position_ms = 0;
  shared->now_playing_duration_ms = 0;
  shared->media_status = std::string(kPlayerNotDetected);
}

std::optional<std::string> open_file(WatcherMemory& memory, const PlayerSample& sample, const WatchServices& services) {
  const std::uint64_t monotonic = services.monotonic_ms();
  switch (resolve_step(memory, change_facts(memory, sample, monotonic), sample.process_id)) {
    case ResolveStep::title_only: return services.file_path_from_title(sample.title);
    case ResolveStep::keep: return memory.resolved_path;
    case ResolveStep::full: break;
  }
  // Stamped before the attempt, so a search that finds nothing counts as well. The title_only and
  // keep steps leave the time as it was.
  memory.resolution_time_ms = monotonic;
  if (std::optional<std::string> found = services.resolve_playing_file(sample.window, sample.title)) return found;
  return services.file_path_from_title(sample.title);
}

// The poster, book title and cover, looked up for this item and kept while it stays.
void refresh_lookups(WatcherMemory& memory, const ItemIdentity& item, const std::optional<std::string>& path,
                     const std::string& display, const WatchServices& services) {
  // Set on every route, even when no picture is found, so that the memory names the item its
  // cached values belong to.
  memory.lookup_key = item.key;
  memory.lookup_path = path.value_or("");
  // A video leaves cached_book_title as it was; build_record reads that field for audio only.
  if (!item.audio) {
    memory.cached_cover.reset();
    memory.cached_poster = item.episode && path ? services.find_poster(*path) : std::nullopt;
    return;
  }
  memory.cached_poster.reset();
  if (!path) {
    memory.cached_book_title = display;
    memory.cached_cover.reset();
    return;
  }
  const Result<AudioTags> tags = services.read_audio_tags(*path);
  // The title takes the whole result, so a failed read still yields one, while a cover needs a tag
  // that was read.
  memory.cached_book_title = book_title(*path, tags);
  const Tag* tag = tags.ok() ? chosen_tag(*tags) : nullptr;
  memory.cached_cover = tag ? services.extract_cover(*path, *tag) : std::nullopt;
}

// Relies on refresh_lookups having run for this item whenever the cached values were stale;
// otherwise the record would carry another item's title or picture.
storage::MediaProgress build_record(const WatcherMemory& memory, const ItemIdentity& item,
                                    const std::optional<std::string>& path, const std::string& display,
                                    const PlayerSample& sample, std::uint64_t now_ms) {
  storage::MediaProgress record;
  record.key = item.key;
  record.episode = stored_episode(item);
  // Must come before the title, which takes the group as an input.
  if (item.audio && path) record.book_group = book_group(*path);
  record.title = item_title(record.episode, item.audio, item.audio ? memory.cached_book_title.value_or("") : "",
                            display, record.book_group);
  record.file_path = path;
  if (item.audio) {
    record.cover_path = memory.cached_cover;
  } else if (record.episode && path) {
    record.poster_path = memory.cached_poster;
  }
  record.position_ms = sample.position_ms;
  record.duration_ms = sample.duration_ms;
  record.updated_at_ms = now_ms;
  return record;
}

void publish(shared_state::SharedStateLock& state, const storage::MediaProgress& record, const PlayerSample& sample) {
  auto shared = state.lock();
  if (shared.poisoned()) return;
  shared->now_playing_title = record.title;
  shared->now_playing_detail =
      record.episode ? std::optional(episode_label(record.episode->season, record.episode->episode)) : std::nullopt;
  shared->now_playing_position_ms = sample.position_ms;
  shared->now_playing_duration_ms = sample.duration_ms;
  shared->media_status = std::string(play_state_text(sample.state));
}

void record_progress(shared_state::SharedStateLock& state, WatcherMemory& memory, storage::MediaProgress record,
                     std::uint64_t now_ms, const storage::CloudReadAhead* read_ahead) {
  auto shared = state.lock();
  if (shared.poisoned()) return;
  // Checked under the same lock as the store and save below, so no other holder can change the
  // state in between. A failed check ends the step before the record is stored.
  if (!cloud_check(*shared, memory, read_ahead)) return;
  if (!store_record(shared->store.data.media, std::move(record))) return;
  // Set before save_state so that the saved state carries the new time; a record that store_record
  // turns down changes neither time nor file.
  shared->store.data.updated_at_ms = now_ms;
  note_outcome(shared->warning, memory.own_warning, WarningCause::save,
               storage::save_state(shared->store, read_ahead));
}

}  // namespace

// Leaves player, resolve_playing_file, read_cloud_file and repaint for the caller to set.
// watch_pass tests repaint before calling it, but open_file calls resolve_playing_file untested.
WatchServices portable_watch_services() {
  WatchServices services;
  services.file_path_from_title = [](std::string_view title) { return media::file_path_from_title(title); };
  services.find_poster = [](const std::string& path) { return media::find_poster(path); };
  services.read_audio_tags = [](const std::string& path) { return media::read_audio_tags(path); };
  services.extract_cover = [](const std::string& path, const Tag& tag) { return media::extract_cover(path, tag); };
  services.monotonic_ms = [] { return os::monotonic_ms(); };
  services.now_ms = [] { return os::now_ms(); };
  // The result can be dropped because media_watcher tests the stop flag itself after each pause.
  services.sleep = [](std::chrono::milliseconds pause) { (void)shared_state::sleep_unless_stopped(pause); };
  return services;
}

void watch_pass(shared_state::SharedStateLock& state, WatcherMemory& memory, const WatchServices& services) {
  const std::optional<storage::CloudReadAhead> ahead = read_cloud_ahead(state, services);
  // Points into the local above, which lives to the end of the pass, so cloud_step and
  // record_progress share one read; null when no folder was due.
  const storage::CloudReadAhead* read_ahead = ahead ? &*ahead : nullptr;
  cloud_step(state, memory, read_ahead);
  const PlayerPoll poll = poll_player(services.player);
  switch (poll.outcome) {
    case PollOutcome::not_detected:
      publish_not_detected(state);
      if (services.repaint) services.repaint();
      return;
    case PollOutcome::title_changed: return;  // the next pass samples again
    case PollOutcome::detected: break;
  }
  const PlayerSample& sample = poll.sample;

  const std::optional<std::string> path = open_file(memory, sample, services);
  // Updated after open_file, which hands the memory to change_facts; any sooner, the title and
  // process would equal the sample and no change could show.
  memory.previous_title = sample.title;
  memory.previous_process_id = sample.process_id;
  memory.resolved_path = path;

  const std::string display = storage::display_title(sample.title);
  const ItemIdentity item = identify_item(display, path);
  // Taken while the memory still holds the previous item, before the look-ups and recorded fields
  // move on.
  const bool changed = item_changed(memory, item.key, path);
  if (lookups_stale(memory, item.key, path)) refresh_lookups(memory, item, path, display, services);
  storage::MediaProgress record = build_record(memory, item, path, display, sample, services.now_ms());

  publish(state, record, sample);
  if (services.repaint) services.repaint();

  if (is_recordable(item, path) && should_record(memory, changed, sample.position_ms, sample.state_code)) {
    record_progress(state, memory, std::move(record), services.now_ms(), read_ahead);
    memory.recorded_key = item.key;
    memory.recorded_path = path.value_or("");
    memory.recorded_position_ms = sample.position_ms;
  }
  // Left until last so that open_file and should_record see the previous pass's values; updated
  // even when nothing was recorded.
  memory.previous_duration_ms = sample.duration_ms;
  memory.previous_position_ms = sample.position_ms;
}

void media_watcher(shared_state::SharedStateHandle state, const WatchServices& services) {
  WatcherMemory memory;
  // Starts the age of the last resolution at the watcher's start instead of at zero.
  memory.resolution_time_ms = services.monotonic_ms();
  // The flag is tested only between passes, so a pass under way runs to its end.
  while (!shared_state::stop_requested.load(std::memory_order_acquire)) {
    watch_pass(*state, memory, services);
    services.sleep(kWatchInterval);
  }
}

}  // namespace velmot::media
