// APEv1 and APEv2 tags, found by the 32-byte footer at their end: "Album" and "Title" items and
// the binary "Cover Art (...)" items.
#pragma once

#include <cstdint>
#include <optional>

#include "media/audio_tags.h"
#include "media/byte_source.h"

namespace velmot::media {

// The tag whose footer ends at `end`, if there is one.
std::optional<Tag> read_ape_tag_ending_at(ByteSource& source, std::uint64_t end);

}  // namespace velmot::media
