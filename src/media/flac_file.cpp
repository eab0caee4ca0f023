// FLAC: "fLaC" (perhaps after an ID3v2 tag), then metadata blocks up to the one flagged last;
// the Vorbis comment block and picture blocks make one tag.
#include "media/edge_tags.h"
#include "media/flac_metadata.h"
#include "media/format_readers.h"
#include "media/id3v2_tag.h"
#include "media/tag_bytes.h"

namespace velmot::media {

void read_flac_tags(ByteSource& source, std::vector<Tag>& tags) {
  const std::uint64_t start = leading_id3v2_size(source);
  if (start > 0) {
    if (std::optional<Tag> id3v2 = read_id3v2_at(source, 0, source.size())) tags.push_back(std::move(*id3v2));
  }
  Result<std::string> magic = read_exact(source, start, 4, 4);
  if (magic && *magic == "fLaC") {
    FlacMetadata metadata;
    std::uint64_t pos = start + 4;
    for (int step = 0; step < kMaxWalkSteps; ++step) {
      Result<std::string> header = read_exact(source, pos, 4, 4);
      if (!header) break;
      const bool last = static_cast<std::uint8_t>((*header)[0]) & 0x80;
      const int type = static_cast<std::uint8_t>((*header)[0]) & 0x7F;
      const std::uint64_t size = be24(*header, 1);
      pos += 4;
      if (FlacMetadata::wants(type)) {
        Result<std::string> block = read_exact(source, pos, size, kMaxTagBytes);
        if (!block) break;
        metadata.add_block(type, *block);
      }
      pos += size;
      if (last || pos > source.size()) break;
    }
    if (std::optional<Tag> tag = metadata.take_tag()) tags.push_back(std::move(*tag));
  }
  read_trailing_id3v1(source, tags);
}

}  // namespace velmot::media
