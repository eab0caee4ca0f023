// What the audio tag reader returns: the tags a file carries, each with its type, the generic
// album-title and track-title items and its cover picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmot::media {

enum class AudioFormat {
  mpeg,
  aac,
  mp4,
  flac,
  ogg_vorbis,
  ogg_opus,
  ogg_flac,
  ogg_speex,
  ape,
  mpc,
  tta,
  wavpack,
  asf,
  wav,
  aiff,
  dsf,
  dff
};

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

// The largest picture stored as a cover (6 MiB); the reader keeps no bytes of a larger one.
inline constexpr std::size_t kMaxCoverBytes = 6291456;

struct Picture {
  std::uint8_t type = kPictureOther;
  std::string mime_type;   // as the tag states it; may be empty
  std::string data;        // the picture when size is at most kMaxCoverBytes, else empty
  std::uint64_t size = 0;  // the picture's length in the tag
};

// What recognition and the cover use of one tag, and nothing more, so that a tag of millions of
// items or pictures takes no more memory than a tag of one: the first album-title and the first
// track-title item, and the picture that is the cover (the first front cover, else the first
// picture).
struct Tag {
  TagType type = TagType::id3v2;
  std::vector<TagItem> items;  // at most one per key, in the order the tag stores them
  std::optional<Picture> picture;

  const TagItem* first_item(ItemKey key) const;
  // Kept only when the tag has no item of this key yet.
  void add_item(ItemKey key, std::optional<std::string> text);
  // Whether a picture of this type would replace the cover held so far.
  bool wants_picture(std::uint8_t picture_type) const;
  // Kept when wants_picture says so; the bytes only when they may be stored as a cover.
  void add_picture(std::uint8_t picture_type, std::string mime_type, std::string_view bytes);
  // A picture too large to be stored, whose bytes were never read: it still counts as the cover.
  void add_unread_picture(std::uint8_t picture_type, std::string mime_type, std::uint64_t size);
};

struct AudioTags {
  AudioFormat format = AudioFormat::mpeg;
  std::vector<Tag> tags;  // in the order they were found; at most one of each type
};

TagType primary_tag_type(AudioFormat format);
// The tag of the format's primary type, else the first tag; nothing when the file has none.
const Tag* chosen_tag(const AudioTags& tags);

std::string_view tag_type_name(TagType type);
std::string_view audio_format_name(AudioFormat format);

}  // namespace velmot::media
