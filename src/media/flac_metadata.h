// The metadata blocks of a FLAC stream, whether the file is FLAC itself or FLAC inside Ogg, made
// into one tag.
#pragma once

#include <optional>
#include <string_view>

#include "media/audio_tags.h"
#include "media/xiph_comment.h"

namespace velmot::media {

class FlacMetadata {
 public:
  // Whether a block of this type adds to the tag; the others need not be read.
  static bool wants(int type);
  void add_block(int type, std::string_view body);
  // The first Vorbis comment block with its pictures, then the picture blocks' pictures, and the
  // older COVERART comment only where neither has one. Nothing when the stream has neither a
  // comment block nor a picture.
  std::optional<Tag> take_tag();

 private:
  std::optional<VorbisComments> comments_;
  Tag blocks_{TagType::vorbis_comments, {}, {}};  // the picture blocks, which count after the comments' own
};

}  // namespace velmot::media
