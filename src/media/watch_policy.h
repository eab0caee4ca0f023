// The media watcher's decisions, apart from the player and from Windows: what a new sample
// means against what the watcher remembers, when the open file is looked for again, whether
// the item changed, what record it gives, and whether that record is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/potplayer.h"
#include "media/recognition.h"
#include "os/result.h"
#include "storage/app_data.h"

namespace velmot::media {

inline constexpr std::uint64_t kMediaChangeDurationMs = 2000;  // a larger change of length is new media
inline constexpr std::uint64_t kJumpBackMs = 1000;
inline constexpr std::uint64_t kRetryWithoutPathSeconds = 10;
inline constexpr std::uint64_t kRetryWithPathSeconds = 30;
inline constexpr std::uint64_t kRecordStepMs = 5000;

// What a warning the watcher put up itself waits for before it goes: a cloud check that ran
// through, or a save that succeeded.
enum class WarningCause { cloud_check, save };
struct OwnWarning {
  std::string text;
  WarningCause cause = WarningCause::cloud_check;
};

// What the watcher thread remembers between passes; never shared.
struct WatcherMemory {
  std::string previous_title;
  std::uint64_t previous_duration_ms = 0;
  std::uint64_t previous_position_ms = 0;
  std::uint32_t previous_process_id = 0;
  std::optional<std::string> resolved_path;
  std::uint64_t resolution_time_ms = 0;  // monotonic; the thread's start until the first resolution
  std::string recorded_key;
  std::string recorded_path;  // "" when the last recorded pass had none
  std::uint64_t recorded_position_ms = 0;
  // The look-ups and the item they were made for, which need not be the recorded one: an item
  // that is never stored (a clip, a stream) has its own.
  std::string lookup_key;
  std::string lookup_path;  // "" when they were made without a path
  std::optional<std::string> cached_poster;
  std::optional<std::string> cached_cover;
  std::optional<std::string> cached_book_title;
  std::optional<OwnWarning> own_warning;
};

struct ChangeFacts {
  bool media_changed = false;         // another title, or the length moved by more than 2000 ms
  bool jumped_back = false;           // more than 1000 ms behind the previous position
  std::uint64_t elapsed_seconds = 0;  // since the last full resolution; 0 if the clock stepped back
};
ChangeFacts change_facts(const WatcherMemory& memory, const PlayerSample& sample, std::uint64_t monotonic_ms);

enum class ResolveStep {
  title_only,  // no path known and nothing suggests one: only the title is read as a path
  keep,        // the path found before still holds
  full,        // the player's handles are searched again
};
// While nothing changed, the handles are searched again after 10 s without a path and after
// 30 s with one.
ResolveStep resolve_step(const WatcherMemory& memory, const ChangeFacts& facts, std::uint32_t process_id);

// Another key than the last recorded pass, or a known path other than its path.
bool item_changed(const WatcherMemory& memory, std::string_view key, const std::optional<std::string>& path);
// The same test against the item the cached look-ups were made for.
bool lookups_stale(const WatcherMemory& memory, std::string_view key, const std::optional<std::string>& path);

// Only episodes, and audio items whose file is known, are ever stored.
bool is_recordable(const ItemIdentity& item, const std::optional<std::string>& path);
// A changed item, a move of 5000 ms or more since the last record, or any move while not playing.
bool should_record(const WatcherMemory& memory, bool changed, std::uint64_t position_ms, std::int32_t state_code);

// The episode an item is stored and shown with: none for audio items, which are keyed as
// audiobooks even when their name looks like an episode.
std::optional<storage::EpisodeInfoSerde> stored_episode(const ItemIdentity& item);

// Inserts `record` under its key unless the stored entry was updated later (another computer's
// clock may be ahead); false when the stored entry stays. A path, cover or poster that this pass
// did not find is kept from the stored entry: a search that failed once does not erase them.
bool store_record(storage::MediaMap& media, storage::MediaProgress record);

// The outcome of a step that bears on `cause`. A failure puts its text up as the watcher's own
// warning. A success takes down the watcher's own warning of that cause, and only while it is
// still the one shown: a warning from elsewhere (a failed resume, an alarm) stays.
void note_outcome(std::optional<std::string>& warning, std::optional<OwnWarning>& own, WarningCause cause,
                  const Status& outcome);

}  // namespace velmot::media
