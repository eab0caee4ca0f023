#include "media/edge_tags.h"

#include "media/ape_tag.h"
#include "media/id3v1_tag.h"
#include "media/id3v2_tag.h"

namespace velmot::media {

namespace {

std::optional<Tag> trailing_id3v1(ByteSource& source) {
  if (source.size() < kId3v1Size) return std::nullopt;
  Result<std::string> record = read_exact(source, source.size() - kId3v1Size, kId3v1Size, kId3v1Size);
  if (!record) return std::nullopt;
  return parse_id3v1(*record);
}

}  // namespace

std::uint64_t leading_id3v2_size(ByteSource& source) {
  Result<std::string> header = source.read(0, kId3v2HeaderSize);
  if (!header) return 0;
  const std::optional<std::uint64_t> size = id3v2_tag_size(*header);
  return size && *size <= source.size() ? *size : 0;
}

void read_edge_tags(ByteSource& source, std::vector<Tag>& tags) {
  if (std::optional<Tag> id3v2 = read_id3v2_at(source, 0, source.size())) tags.push_back(std::move(*id3v2));
  std::optional<Tag> id3v1 = trailing_id3v1(source);
  const std::uint64_t ape_end = source.size() - (id3v1 ? kId3v1Size : 0);
  if (std::optional<Tag> ape = read_ape_tag_ending_at(source, ape_end)) tags.push_back(std::move(*ape));
  if (id3v1) tags.push_back(std::move(*id3v1));
}

void read_trailing_id3v1(ByteSource& source, std::vector<Tag>& tags) {
  if (std::optional<Tag> id3v1 = trailing_id3v1(source)) tags.push_back(std::move(*id3v1));
}

}  // namespace velmot::media
