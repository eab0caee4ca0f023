/*
 * Rebuilds the titles and keys of media records in one common form, so that records whose names
 * differ only in ASCII letter case meet under one key. Each record is moved out of the old map,
 * normalized according to its kind and placed in a new map. When two land on the same key, the
 * later updated_at_ms wins and takes over from the other whatever paths or group it lacks.
 */
#include "storage/media_keys.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "os/os.h"
#include "os/text.h"
#include "storage/media_title.h"

namespace velmot::storage {

namespace {

constexpr std::string_view kAudioPrefix = "audio:";

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// Requires item.episode to be set. The item's own title stands in when the series title comes out
// empty.
void normalize_episode(MediaProgress& item) {
  EpisodeInfoSerde& episode = *item.episode;
  std::string series = display_title(episode.series_title);
  if (series.empty()) series = display_title(item.title);
  item.key = episode_key(series, episode.season, episode.episode);
  episode.series_title = series;
  item.title = std::move(series);
}

void normalize_audio(MediaProgress& item) {
  const std::string_view rest = std::string_view(item.key).substr(kAudioPrefix.size());
  // The last colon separates group from name, so a group may hold colons itself: "audio:a:b:c"
  // gives group "a:b" and name "c".
  const std::size_t colon = rest.rfind(':');
  const std::optional<std::string_view> key_group =
      colon == std::string_view::npos ? std::nullopt : std::optional(rest.substr(0, colon));
  const std::string_view name_part = colon == std::string_view::npos ? rest : rest.substr(colon + 1);

  std::string group;
  // A recorded group takes precedence over the one in the key; a blank one counts as absent.
  if (item.book_group && !os::trim_white_space(*item.book_group).empty()) {
    group = display_title(*item.book_group);
  } else if (key_group) {
    group = display_title(*key_group);
  }
  // Copied, because the views point into item.key, which is reassigned below.
  const std::string name(last_path_component(name_part));
  std::string title = display_title(item.title);
  item.title = title.empty() ? group : std::move(title);
  item.key = audio_key(group, name);
  item.book_group = non_empty(std::move(group));
}

void normalize_other(MediaProgress& item) {
  item.title = display_title(item.title);
  if (item.book_group) item.book_group = non_empty(display_title(*item.book_group));
  // Hashing only once keeps the key stable; without the check each pass would hash the previous
  // hash.
  if (!is_hashed_file_key(item.key)) item.key = hashed_file_key(item.key);
}

void fill_missing_paths(MediaProgress& into, const MediaProgress& from) {
  keep_local_paths(into, from);
  if (!into.book_group) into.book_group = from.book_group;
}

}  // namespace

// Values already in `into` are kept; only absent ones are filled.
void keep_local_paths(MediaProgress& into, const MediaProgress& from) {
  for (auto field : {&MediaProgress::file_path, &MediaProgress::cover_path, &MediaProgress::poster_path}) {
    if (!(into.*field)) into.*field = from.*field;
  }
}

std::string episode_key(std::string_view series_title, std::uint16_t season, std::uint16_t episode) {
  // The longest result, ":s65535e65535", needs 14 bytes with its terminator.
  char numbers[24];
  // Two digits are a minimum: season 3, episode 120 gives ":s03e120".
  std::snprintf(numbers, sizeof numbers, ":s%02ue%02u", static_cast<unsigned>(season), static_cast<unsigned>(episode));
  return "show:" + os::ascii_lower(series_title) + numbers;
}

std::string audio_key(std::string_view group, std::string_view name) {
  return std::string(kAudioPrefix) + os::ascii_lower(group) + ":" + os::ascii_lower(name);
}

std::string file_key(std::string_view display_title) { return "file:" + os::ascii_lower(display_title); }

std::string hashed_file_key(std::string_view old_key) { return "file:" + os::sha256_hex(old_key); }

bool is_hashed_file_key(std::string_view key) { return key.starts_with("file:") && os::is_sha256_hex(key.substr(5)); }

void normalize_media_map(MediaMap& media) {
  MediaMap out;
  for (auto& stored : media) {
    // The record's own key names the item; the map key is rebuilt from it.
    MediaProgress item = std::move(stored.second);
    if (item.key.starts_with(kAudioPrefix)) {
      // An audiobook stays one, also when a record from elsewhere carries an episode because
      // its file name looks like one.
      item.episode.reset();
      normalize_audio(item);
    } else if (item.episode) {
      normalize_episode(item);
    } else {
      normalize_other(item);
    }
    const auto slot = out.find(item.key);
    if (slot == out.end()) {
      std::string key = item.key;
      out.emplace(std::move(key), std::move(item));
      continue;
    }
    MediaProgress& existing = slot->second;
    // On equal times the record met first stays.
    if (existing.updated_at_ms < item.updated_at_ms) {
      // Must come before the move, which overwrites the older record and its paths.
      fill_missing_paths(item, existing);
      existing = std::move(item);
    } else {
      fill_missing_paths(existing, item);
    }
  }
  media = std::move(out);
}

}  // namespace velmot::storage
