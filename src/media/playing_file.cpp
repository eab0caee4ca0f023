/*
 * Holds the steps between a window title and one open file that need no system call: cutting the
 * title to a file name, sizing the buffer, decoding the raw handle lists and settling on a path.
 * Both decoders take their entry count from listed_entries, which limits it to the bytes present,
 * so word_at has no bounds check of its own.
 */
#include "media/playing_file.h"

#include <algorithm>
#include <array>

#include "media/potplayer.h"
#include "os/path.h"

namespace velmot::media {

namespace {

constexpr std::array<std::string_view, 29> kMediaExtensions = {
    "ts",  "mkv", "mp4", "avi", "mov", "wmv", "flv", "m4v",  "mpg",  "mp3",  "m4b",  "m4a",  "aac",  "ogg", "wav",
    "wma", "ape", "mka", "dsf", "dff", "tta", "mpc", "webm", "m2ts", "mpeg", "flac", "opus", "aiff", "alac"};

// Reads a little-endian word; the caller must ensure that offset + 8 does not pass the end.
std::uint64_t word_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
  return value;
}

std::size_t entry_offset(std::size_t index) { return kHandleListHeaderBytes + index * kHandleEntryBytes; }

std::size_t listed_entries(std::span<const std::uint8_t> list) {
  if (list.size() < kHandleListHeaderBytes) return 0;
  // The division drops a partial last entry: 100 bytes hold (100 - 16) / 40 = 2 entries, even if
  // the header counts 5.
  const std::uint64_t held = (list.size() - kHandleListHeaderBytes) / kHandleEntryBytes;
  return static_cast<std::size_t>(std::min(word_at(list, 0), held));
}

}  // namespace

std::optional<std::string> title_file_name(std::string_view title) {
  const std::string text = title_without_player_suffix(title);
  const std::optional<std::string_view> name = os::path_file_name(text);
  if (!name) return std::nullopt;
  return std::string(*name);
}

bool has_media_extension(std::string_view lower_name) {
  const std::optional<std::string_view> extension = os::name_extension(lower_name);
  if (!extension) return false;
  return std::find(kMediaExtensions.begin(), kMediaExtensions.end(), *extension) != kMediaExtensions.end();
}

std::optional<std::size_t> next_handle_list_size(std::size_t current, std::size_t reported) {
  // Doubling guarantees progress even if the reported size is 0. From 4096 with 10000 reported,
  // 10000 is wanted and 16384 returned. The maximum is itself a power of two, so rounding up
  // cannot pass it.
  const std::size_t wanted = std::max(current * 2, reported);
  if (wanted > kHandleListMaxBytes) return std::nullopt;
  std::size_t size = 1;
  while (size < wanted) size *= 2;
  return size;
}

std::vector<std::uint64_t> snapshot_handle_values(std::span<const std::uint8_t> list) {
  std::vector<std::uint64_t> values;
  const std::size_t count = std::min(listed_entries(list), kMaxHandlesExamined);
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) values.push_back(word_at(list, entry_offset(i)));
  return values;
}

std::vector<std::uint64_t> system_list_handle_values(std::span<const std::uint8_t> list, std::uint64_t process_id) {
  std::vector<std::uint64_t> values;
  const std::size_t count = listed_entries(list);
  // The limit counts matches, not entries looked at, because handles of other processes may fill
  // the list before this one's.
  for (std::size_t i = 0; i < count && values.size() < kMaxHandlesExamined; ++i) {
    if (word_at(list, entry_offset(i) + 8) == process_id) values.push_back(word_at(list, entry_offset(i) + 16));
  }
  return values;
}

bool PlayingFileMatch::offer(std::string path) {
  if (ambiguous_) return false;
  if (!candidate_) {
    // The first spelling is kept; a later one that differs only in ASCII case does not replace it.
    candidate_ = std::move(path);
  } else if (!same_path_text(*candidate_, path)) {
    ambiguous_ = true;
  }
  return !ambiguous_;
}

std::optional<std::string> PlayingFileMatch::result() const {
  if (ambiguous_) return std::nullopt;
  return candidate_;
}

}  // namespace velmot::media
