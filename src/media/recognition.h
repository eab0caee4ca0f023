// Turning a display title and a file path into a trackable item: a TV episode, an audiobook, or
// neither; the parts of its key and the labels the panel shows. Pure text and path rules; paths
// are Windows paths as text (see os/path.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/audio_tags.h"
#include "storage/app_data.h"
#include "os/result.h"

namespace velmot::media {

inline constexpr std::string_view kUnknownAudiobook = "Unknown audiobook";

// Finds "s01e02" or "3x07" (at most three digits each) in the display title; the text before the
// match, cleaned, is the series title and must not be empty.
std::optional<storage::EpisodeInfoSerde> recognize_episode(std::string_view display_title);

// Strips blanks, "(", "-", ".", "[" and "_" from both ends, turns "." and "_" into blanks and
// collapses white space.
std::string clean_series_title(std::string_view text);

// Whether the display title of a path or window title has one of the audio extensions.
bool is_audio_file(std::string_view text);

struct AudioKeyParts {
  std::string group;  // lower-cased name of the folder holding the file, or ""
  std::string name;   // lower-cased file stem, or the lower-cased display title
  bool operator==(const AudioKeyParts&) const = default;
};
AudioKeyParts audio_key_parts(const std::optional<std::string>& path, std::string_view display_title);

// The file stem, or the folder name when the stem is generic ("Chapter 01", "02", "cd 1").
std::string book_title_from_path(std::string_view path);
// The album title of the file's chosen tag (the track title for .m4b files), else the path rule.
std::string book_title(std::string_view path, const Result<AudioTags>& tags);
// The name of the folder holding the file in its own letter case, invalid text replaced, in the
// form a stored map keeps (settled_display_title); nothing when that leaves no text.
std::optional<std::string> book_group(std::string_view path);

// What the watcher identifies from a display title and, when known, the file's path: the
// episode recognised in the title, whether the item is audio (by the path when there is one),
// and its key: the audiobook key for audio, else the episode key, else the "file:" key. The
// series title and the key are in the form a stored map keeps, so that normalising the map at
// the next start finds the same item under the same key.
struct ItemIdentity {
  std::optional<storage::EpisodeInfoSerde> episode;
  bool audio = false;
  std::string key;
};
ItemIdentity identify_item(std::string_view display_title, const std::optional<std::string>& path);

// "Season 2 · Episode 5".
std::string episode_label(std::uint16_t season, std::uint16_t episode);

// The title an item carries: the series title of an episode; else a non-empty book title of an
// audio item; else the display title. It is given in the form a stored map keeps: settled, and
// for an audio item that this leaves without a title, its book group (or nothing).
std::string item_title(const std::optional<storage::EpisodeInfoSerde>& episode, bool is_audio,
                       std::string_view book_title, std::string_view display_title,
                       const std::optional<std::string>& group);

}  // namespace velmot::media
