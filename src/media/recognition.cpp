/*
 * Decides whether a played item is an episode, an audio file or a plain file, and derives its
 * storage key and the titles to show. identify_item ties this together: it looks for a season and
 * episode in the title, tests the extension, then builds one of three keys. Audiobook titles come
 * from the tags if possible and otherwise from the path. The keys are built from cleaned and
 * case-folded text, so a change to those steps changes the key an item gets.
 */
#include "media/recognition.h"

#include <array>

#include "os/path.h"
#include "os/text.h"
#include "storage/media_keys.h"
#include "storage/media_title.h"

namespace velmot::media {

namespace {

constexpr std::array<std::string_view, 17> kAudioExtensions = {"m4b", "m4a",  "mp3",  "aac",  "ogg", "wav",
                                                               "wma", "ape",  "mka",  "dsf",  "dff", "tta",
                                                               "mpc", "flac", "opus", "aiff", "alac"};

constexpr std::array<std::string_view, 7> kGenericPrefixes = {"chapter", "chap", "track", "part", "disk", "disc", "cd"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_filler(char c) { return is_digit(c) || c == ' ' || c == '-' || c == '_'; }

struct DigitRun {
  std::size_t count = 0;
  std::uint16_t value = 0;
};

// Stops after three digits, so the value is at most 999 and fits 16 bits. `count` tells a missing
// number from a real 0.
DigitRun read_digits(std::string_view t, std::size_t at) {
  DigitRun run;
  while (run.count < 3 && at + run.count < t.size() && is_digit(t[at + run.count])) {
    run.value = static_cast<std::uint16_t>(run.value * 10 + (t[at + run.count] - '0'));
    ++run.count;
  }
  return run;
}

// Both patterns: a run of one to three digits that the string must not end in, the separator,
// then one to three digits. `first` is where the first run starts.
std::optional<std::pair<std::uint16_t, std::uint16_t>> match_numbers(std::string_view t, std::size_t first,
                                                                     char separator) {
  const DigitRun season = read_digits(t, first);
  if (season.count == 0) return std::nullopt;
  const std::size_t after = first + season.count;
  // Also turns away longer runs after an "s": in "s2024e01" reading stops at 202, and the next
  // character is "4", not "e".
  if (after >= t.size() || t[after] != separator) return std::nullopt;
  const DigitRun episode = read_digits(t, after + 1);
  if (episode.count == 0) return std::nullopt;
  return std::make_pair(season.value, episode.value);
}

bool is_strip_char(char c) { return c == ' ' || c == '(' || c == '-' || c == '.' || c == '[' || c == '_'; }

std::string trimmed(std::string_view text) { return std::string(os::trim_white_space(text)); }

bool is_blank(std::string_view text) { return os::trim_white_space(text).empty(); }

// Expects lower-case text. "01 - 02" and "track 01" are generic; "partition" is not, because an
// "i" follows "part".
bool is_generic_stem(std::string_view s) {
  // Without this an empty stem would pass the loop below as all filler.
  if (s.empty()) return false;
  bool all_filler = true;
  for (char c : s) all_filler = all_filler && is_filler(c);
  if (all_filler) return true;
  for (std::string_view prefix : kGenericPrefixes) {
    // The first matching prefix decides, so "chapter" must stand before "chap": otherwise "chapter
    // 1" would be judged by the "t" after "chap" and rejected.
    if (s.size() > prefix.size() && s.substr(0, prefix.size()) == prefix) return is_filler(s[prefix.size()]);
  }
  return false;
}

}  // namespace

// "The.Show_-_" loses its trailing separators, then the inner dot becomes a blank: "The Show". A
// hyphen inside the title stays.
std::string clean_series_title(std::string_view text) {
  while (!text.empty() && is_strip_char(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_strip_char(text.back())) text.remove_suffix(1);
  std::string dotted(text);
  for (char& c : dotted) {
    if (c == '.' || c == '_') c = ' ';
  }
  std::string out;
  std::string piece;
  std::size_t pos = 0;
  auto flush = [&] {
    // Skipping empty pieces makes a run of blanks count as one.
    if (piece.empty()) return;
    if (!out.empty()) out.push_back(' ');
    out += piece;
    piece.clear();
  };
  while (pos < dotted.size()) {
    const std::size_t start = pos;
    // Moves `pos` past one code point; the bytes from `start` to `pos` are then copied as they
    // are.
    const char32_t cp = os::decode_utf8(dotted, pos);
    if (os::is_white_space(cp)) {
      flush();
    } else {
      piece.append(dotted, start, pos - start);
    }
  }
  flush();
  return out;
}

std::optional<storage::EpisodeInfoSerde> recognize_episode(std::string_view display_title) {
  // Only ASCII is folded, which keeps byte offsets the same, so `j` found in `t` can also cut
  // display_title.
  const std::string t = os::ascii_lower(display_title);
  // In "Show.S01E02" the first "s" fails because "h" is no digit; the one at index 5 gives season
  // 1, episode 2 and the series "Show".
  for (std::size_t j = 0; j < t.size(); ++j) {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> numbers;
    if (t[j] == 's') {
      numbers = match_numbers(t, j + 1, 'e');
    } else if (is_digit(t[j])) {
      numbers = match_numbers(t, j, 'x');
    }
    if (!numbers) continue;
    std::string series = clean_series_title(display_title.substr(0, j));
    // Numbers with no series name before them do not end the search; a later match may have one.
    if (series.empty()) continue;
    return storage::EpisodeInfoSerde{std::move(series), numbers->first, numbers->second};
  }
  return std::nullopt;
}

bool is_audio_file(std::string_view text) {
  // The file name alone: a player marker in a folder name must not cut the path short.
  const std::string name = storage::display_title(storage::last_path_component(text));
  const std::optional<std::string_view> extension = os::name_extension(name);
  if (!extension) return false;
  const std::string lower = os::ascii_lower(*extension);
  for (std::string_view known : kAudioExtensions) {
    if (lower == known) return true;
  }
  return false;
}

AudioKeyParts audio_key_parts(const std::optional<std::string>& path, std::string_view display_title) {
  // Without a path there is no folder to group by, and the whole title, extension included,
  // becomes the name.
  if (!path) return {"", os::ascii_lower(display_title)};
  AudioKeyParts parts;
  // Cleaned as the stored map's normalisation cleans the book group, so that both give one key.
  if (std::optional<std::string> group = book_group(*path)) parts.group = os::ascii_lower(*group);
  const std::optional<std::string_view> stem = os::path_stem(*path);
  // With a path the name is the stem, without the extension; the title steps in only when the path
  // has none.
  parts.name = os::ascii_lower(stem ? os::sanitize_utf8(*stem) : std::string(display_title));
  return parts;
}

std::string book_title_from_path(std::string_view path) {
  const std::optional<std::string_view> raw_stem = os::path_stem(path);
  const std::string stem =
      raw_stem && os::is_valid_utf8(*raw_stem) ? trimmed(*raw_stem) : std::string(kUnknownAudiobook);
  // For "D:\Books\Saga\track 01.mp3" the stem says nothing about the book, so the folder gives
  // "Saga". If the folder name is unusable, the generic stem is returned after all.
  if (is_generic_stem(os::ascii_lower(stem))) {
    const std::optional<std::string_view> folder = os::path_folder_name(path);
    if (folder && os::is_valid_utf8(*folder) && !is_blank(*folder)) return trimmed(*folder);
  }
  return stem;
}

std::string book_title(std::string_view path, const Result<AudioTags>& tags) {
  // A failed tag read and a file without a chosen tag both leave the title to the path.
  const Tag* tag = tags.ok() ? chosen_tag(*tags) : nullptr;
  if (!tag) return book_title_from_path(path);
  auto from_item = [&](const TagItem& item) {
    std::string title = trimmed(*item.text);
    // A blank tag text falls back to the path, not to the next tag.
    return title.empty() ? book_title_from_path(path) : title;
  };
  // An album item that has text settles the title here, so the track title is not consulted.
  if (const TagItem* album = tag->first_item(ItemKey::album_title); album && album->text) {
    return from_item(*album);
  }
  const std::optional<std::string_view> extension = os::path_extension(path);
  // The track title may name the book only in an m4b file; for other extensions the path decides.
  if (extension && os::ascii_lower(*extension) == "m4b") {
    if (const TagItem* track = tag->first_item(ItemKey::track_title); track && track->text) {
      return from_item(*track);
    }
  }
  return book_title_from_path(path);
}

std::optional<std::string> book_group(std::string_view path) {
  const std::optional<std::string_view> folder = os::path_folder_name(path);
  if (!folder) return std::nullopt;
  std::string group = storage::settled_display_title(os::sanitize_utf8(*folder));
  // Cleaning can leave nothing of a folder name, which then counts as no group.
  if (group.empty()) return std::nullopt;
  return group;
}

ItemIdentity identify_item(std::string_view display_title, const std::optional<std::string>& path) {
  ItemIdentity item;
  item.episode = recognize_episode(display_title);
  // Has to happen before the key is built, since episode_key takes this title.
  if (item.episode) item.episode->series_title = storage::settled_display_title(item.episode->series_title);
  item.audio = is_audio_file(path ? std::string_view(*path) : display_title);
  // Audio goes before episode: "Saga s01e02.mp3" keeps its episode data but gets an audio key.
  if (item.audio) {
    const AudioKeyParts parts = audio_key_parts(path, display_title);
    item.key = storage::audio_key(parts.group, parts.name);
  } else if (item.episode) {
    item.key = storage::episode_key(item.episode->series_title, item.episode->season, item.episode->episode);
  } else {
    item.key = storage::file_key(display_title);
  }
  return item;
}

std::string episode_label(std::uint16_t season, std::uint16_t episode) {
  return "Season " + std::to_string(season) + " \u00B7 Episode " + std::to_string(episode);
}

std::string item_title(const std::optional<storage::EpisodeInfoSerde>& episode, bool is_audio,
                       std::string_view book_title, std::string_view display_title,
                       const std::optional<std::string>& group) {
  // An episode's series title wins even for audio, so the book title is not looked at.
  if (episode) return storage::settled_display_title(episode->series_title);
  std::string title = storage::settled_display_title(is_audio && !book_title.empty() ? book_title : display_title);
  // Only audio falls back to the group; for other files an empty title is returned as it is.
  if (title.empty() && is_audio) return group.value_or("");
  return title;
}

}  // namespace velmot::media
