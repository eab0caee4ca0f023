/*
 * Reads the tag at the start directly and the end of the file backwards, because where a trailing
 * tag ends depends on what follows it. The ID3v1 record is tried first, then an APE tag before it,
 * then one before a Lyrics3v2 block. The trailing finds are held back so that they can be appended
 * in file order.
 */
#include "media/edge_tags.h"

#include <string_view>

#include "media/ape_tag.h"
#include "media/id3v1_tag.h"
#include "media/id3v2_tag.h"

namespace velmot::media {

namespace {

std::optional<Tag> trailing_id3v1(ByteSource& source) {
  // Sizes are unsigned: without this check a shorter file would make the offset below wrap round.
  if (source.size() < kId3v1Size) return std::nullopt;
  Result<std::string> record = read_exact(source, source.size() - kId3v1Size, kId3v1Size, kId3v1Size);
  if (!record) return std::nullopt;
  return parse_id3v1(*record);
}

// Where a Lyrics3v2 block that ends at `end` begins: "LYRICSBEGIN", its fields, their size
// (counted from "LYRICSBEGIN") in six decimal digits, then "LYRICS200". Lyrics writers put it
// after an APE tag, just before the ID3v1 tag.
std::optional<std::uint64_t> lyrics3v2_start(ByteSource& source, std::uint64_t end) {
  constexpr std::string_view kBegin = "LYRICSBEGIN";
  constexpr std::string_view kEnd = "LYRICS200";
  constexpr std::uint64_t kTrailer = 6 + kEnd.size();
  if (end < kTrailer) return std::nullopt;
  Result<std::string> trailer = read_exact(source, end - kTrailer, kTrailer, kTrailer);
  if (!trailer || trailer->substr(6) != kEnd) return std::nullopt;
  std::uint64_t size = 0;
  for (char digit : trailer->substr(0, 6)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    size = size * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  // Keeps the subtraction below from wrapping. With end 1000 and the digits 000042, the block
  // starts at 1000 - 15 - 42 = 943.
  if (size < kBegin.size() || size > end - kTrailer) return std::nullopt;
  const std::uint64_t start = end - kTrailer - size;
  Result<std::string> begin = read_exact(source, start, kBegin.size(), kBegin.size());
  if (!begin || *begin != kBegin) return std::nullopt;
  return start;
}

}  // namespace

std::uint64_t leading_id3v2_size(ByteSource& source) {
  Result<std::string> header = source.read(0, kId3v2HeaderSize);
  if (!header) return 0;
  const std::optional<std::uint64_t> size = id3v2_tag_size(*header);
  // A tag that claims more bytes than the file holds counts as 0, so the result never points past
  // the end of the file.
  return size && *size <= source.size() ? *size : 0;
}

void read_edge_tags(ByteSource& source, std::vector<Tag>& tags) {
  if (std::optional<Tag> id3v2 = read_id3v2_at(source, 0, source.size())) tags.push_back(std::move(*id3v2));
  std::optional<Tag> id3v1 = trailing_id3v1(source);
  const std::uint64_t ape_end = source.size() - (id3v1 ? kId3v1Size : 0);
  std::optional<Tag> ape = read_ape_tag_ending_at(source, ape_end);
  // Lyrics are looked for only when there is an ID3v1 record and no APE tag ends right before it.
  if (!ape && id3v1) {
    if (const std::optional<std::uint64_t> lyrics = lyrics3v2_start(source, ape_end)) {
      ape = read_ape_tag_ending_at(source, *lyrics);
    }
  }
  if (ape) tags.push_back(std::move(*ape));
  if (id3v1) tags.push_back(std::move(*id3v1));
}

void read_trailing_id3v1(ByteSource& source, std::vector<Tag>& tags) {
  if (std::optional<Tag> id3v1 = trailing_id3v1(source)) tags.push_back(std::move(*id3v1));
}

}  // namespace velmot::media
