// Vorbis comments (FLAC, Ogg Vorbis, Opus, Speex and FLAC in Ogg) and the FLAC picture
// structure, which FLAC stores as a metadata block and Ogg streams as a base64
// METADATA_BLOCK_PICTURE comment.
#pragma once

#include <optional>
#include <string_view>

#include "media/audio_tags.h"

namespace velmot::media {

// A comment structure as read: its tag holds the album, the title and the pictures of the
// METADATA_BLOCK_PICTURE comments; the picture of the older COVERART comment (base64 image data,
// its type given by COVERARTMIME) stands apart, for it counts only where no other picture does.
struct VorbisComments {
  Tag tag;
  std::optional<Picture> coverart;
};

// The comment structure (vendor string, then the list), without any packet prefix.
std::optional<VorbisComments> read_vorbis_comments(std::string_view bytes);
// The same as one tag: the COVERART picture is the cover when no picture comment gave one.
std::optional<Tag> parse_vorbis_comments(std::string_view bytes);
// Offers the picture of a FLAC picture structure to the tag; a malformed one is skipped.
void add_flac_picture(Tag& tag, std::string_view bytes);

}  // namespace velmot::media
