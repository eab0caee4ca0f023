// ID3v2.2, 2.3 and 2.4 tags: album and track title text frames and attached pictures, with
// unsynchronisation (whole tag or per frame) and extended headers. Compressed and encrypted
// frames are skipped, and so are frames whose id is not valid; 2.3 frames with a 2.2 id padded
// by a zero byte are read as their 2.2 frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "media/audio_tags.h"
#include "media/byte_source.h"

namespace velmot::media {

inline constexpr std::size_t kId3v2HeaderSize = 10;

// The size of the whole tag (header, frames, footer) from its first ten bytes, or nothing when
// they are not an ID3v2 header.
std::optional<std::uint64_t> id3v2_tag_size(std::string_view header);
// The tag that starts at `offset`, if one does and it fits before `end`; when `end` is the end of
// the file, a tag that runs past it gives the frames that lie wholly inside. Frames are read one
// by one, at most kMaxWalkSteps of them, and only those the tag still needs: memory follows the
// needed frames, not the tag's size, and a tag larger than the read limit keeps its text.
std::optional<Tag> read_id3v2_at(ByteSource& source, std::uint64_t offset, std::uint64_t end);

}  // namespace velmot::media
