/*
 * Holds the rules for what a tag keeps and which tag of a file counts. Readers offer items and
 * pictures in stored order, and the Tag keeps the first item of each key and the best cover so
 * far. Afterwards chosen_tag picks one tag by the format's primary type.
 */
#include "media/audio_tags.h"

namespace velmot::media {

// The pointer refers into items and is invalid once another item is added.
const TagItem* Tag::first_item(ItemKey key) const {
  for (const TagItem& item : items) {
    if (item.key == key) return &item;
  }
  return nullptr;
}

void Tag::add_item(ItemKey key, std::optional<std::string> text) {
  // An item without text counts as present too, so a later one with text does not replace it.
  if (!first_item(key)) items.push_back({key, std::move(text)});
}

bool Tag::wants_picture(std::uint8_t picture_type) const {
  // The first picture is taken whatever its type, and only a front cover can replace it, once. For
  // types 4, 3, 3 the second picture ends up as the cover.
  return !picture || (picture_type == kPictureFrontCover && picture->type != kPictureFrontCover);
}

void Tag::add_picture(std::uint8_t picture_type, std::string mime_type, std::string_view bytes) {
  if (!wants_picture(picture_type)) return;
  // The size is recorded even when the bytes are too many to keep, so an empty data with a nonzero
  // size marks a picture that was left out.
  picture = Picture{picture_type, std::move(mime_type), {}, bytes.size()};
  if (bytes.size() <= kMaxCoverBytes) picture->data = std::string(bytes);
}

void Tag::add_unread_picture(std::uint8_t picture_type, std::string mime_type, std::uint64_t size) {
  if (wants_picture(picture_type)) picture = Picture{picture_type, std::move(mime_type), {}, size};
}

TagType primary_tag_type(AudioFormat format) {
  switch (format) {
    case AudioFormat::mpeg:
    case AudioFormat::aac:
    case AudioFormat::tta:
    case AudioFormat::wav:
    case AudioFormat::aiff:
    case AudioFormat::dsf:
    case AudioFormat::dff: return TagType::id3v2;
    case AudioFormat::mp4: return TagType::mp4_ilst;
    case AudioFormat::flac:
    case AudioFormat::ogg_vorbis:
    case AudioFormat::ogg_opus:
    case AudioFormat::ogg_flac:
    case AudioFormat::ogg_speex: return TagType::vorbis_comments;
    case AudioFormat::ape:
    case AudioFormat::mpc:
    case AudioFormat::wavpack: return TagType::ape;
    case AudioFormat::asf: return TagType::asf;
  }
  // Reached only for a value outside the enumerators.
  return TagType::id3v2;
}

// An MPEG file with an APE tag followed by an ID3v2 tag yields the ID3v2 one; with the APE tag
// alone, that one is used. The pointer refers into the given tags and must not outlive them.
const Tag* chosen_tag(const AudioTags& tags) {
  const TagType primary = primary_tag_type(tags.format);
  for (const Tag& tag : tags.tags) {
    if (tag.type == primary) return &tag;
  }
  return tags.tags.empty() ? nullptr : &tags.tags.front();
}

std::string_view tag_type_name(TagType type) {
  switch (type) {
    case TagType::id3v2: return "id3v2";
    case TagType::id3v1: return "id3v1";
    case TagType::ape: return "ape";
    case TagType::vorbis_comments: return "vorbis_comments";
    case TagType::mp4_ilst: return "mp4_ilst";
    case TagType::asf: return "asf";
    case TagType::riff_info: return "riff_info";
  }
  return "unknown";
}

std::string_view audio_format_name(AudioFormat format) {
  switch (format) {
    case AudioFormat::mpeg: return "mpeg";
    case AudioFormat::aac: return "aac";
    case AudioFormat::mp4: return "mp4";
    case AudioFormat::flac: return "flac";
    case AudioFormat::ogg_vorbis: return "ogg_vorbis";
    case AudioFormat::ogg_opus: return "ogg_opus";
    case AudioFormat::ogg_flac: return "ogg_flac";
    case AudioFormat::ogg_speex: return "ogg_speex";
    case AudioFormat::ape: return "ape";
    case AudioFormat::mpc: return "mpc";
    case AudioFormat::tta: return "tta";
    case AudioFormat::wavpack: return "wavpack";
    case AudioFormat::asf: return "asf";
    case AudioFormat::wav: return "wav";
    case AudioFormat::aiff: return "aiff";
    case AudioFormat::dsf: return "dsf";
    case AudioFormat::dff: return "dff";
  }
  return "unknown";
}

}  // namespace velmot::media
