/*
 * Gathers metadata blocks and joins them at the end: the first comment block is kept, later ones
 * are ignored, and pictures collect in blocks_. take_tag moves the contents out, so call it once,
 * after the last add_block.
 */
#include "media/flac_metadata.h"

namespace velmot::media {

namespace {

constexpr int kVorbisCommentBlock = 4;
constexpr int kPictureBlock = 6;

}  // namespace

bool FlacMetadata::wants(int type) { return type == kPictureBlock || type == kVorbisCommentBlock; }

void FlacMetadata::add_block(int type, std::string_view body) {
  if (type == kPictureBlock) {
    add_flac_picture(blocks_, body);
  } else if (type == kVorbisCommentBlock && !comments_) {
    comments_ = read_vorbis_comments(body);
  }
}

std::optional<Tag> FlacMetadata::take_tag() {
  if (!comments_ && !blocks_.picture) return std::nullopt;
  Tag tag = comments_ ? std::move(comments_->tag) : Tag{TagType::vorbis_comments, {}, {}};
  // The comments' own picture stays unless wants_picture accepts the block's type.
  if (blocks_.picture && tag.wants_picture(blocks_.picture->type)) tag.picture = std::move(blocks_.picture);
  if (!tag.picture && comments_) tag.picture = std::move(comments_->coverart);
  return tag;
}

}  // namespace velmot::media
