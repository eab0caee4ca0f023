// Vorbis comments (FLAC, Ogg Vorbis, Ogg Opus) and the FLAC picture structure, which FLAC
// stores as a metadata block and Ogg streams as a base64 METADATA_BLOCK_PICTURE comment.
#pragma once

#include <optional>
#include <string_view>

#include "media/audio_tags.h"

namespace velmot::media {

// The comment structure (vendor string, then the list), without any packet prefix.
std::optional<Tag> parse_vorbis_comments(std::string_view bytes);
// Offers the picture of a FLAC picture structure to the tag; a malformed one is skipped.
void add_flac_picture(Tag& tag, std::string_view bytes);

}  // namespace velmot::media
