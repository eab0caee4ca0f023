// What the audio tag reader returns: the tags a file carries, each with its type, the generic
// album-title and track-title items and the embedded pictures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmot::media {

enum class AudioFormat { mpeg, aac, mp4, flac, ogg_vorbis, ogg_opus, ape, mpc, tta, wavpack, asf, wav, aiff, dsf, dff };

enum class TagType { id3v2, id3v1, ape, vorbis_comments, mp4_ilst, asf, riff_info };

enum class ItemKey { album_title, track_title };

struct TagItem {
  ItemKey key = ItemKey::album_title;
  std::optional<std::string> text;  // UTF-8; nothing when the stored value is not text
  bool operator==(const TagItem&) const = default;
};

// Picture types follow the numbering of the ID3v2 attached-picture frame.
inline constexpr std::uint8_t kPictureOther = 0;
inline constexpr std::uint8_t kPictureFrontCover = 3;
inline constexpr std::uint8_t kPictureBackCover = 4;

struct Picture {
  std::uint8_t type = kPictureOther;
  std::string mime_type;  // as the tag states it; may be empty
  std::string data;
};

struct Tag {
  TagType type = TagType::id3v2;
  std::vector<TagItem> items;  // in the order the tag stores them
  std::vector<Picture> pictures;

  const TagItem* first_item(ItemKey key) const;
};

struct AudioTags {
  AudioFormat format = AudioFormat::mpeg;
  std::vector<Tag> tags;  // in the order they were found
};

TagType primary_tag_type(AudioFormat format);
// The tag of the format's primary type, else the first tag; nothing when the file has none.
const Tag* chosen_tag(const AudioTags& tags);

std::string_view tag_type_name(TagType type);
std::string_view audio_format_name(AudioFormat format);

}  // namespace velmot::media
