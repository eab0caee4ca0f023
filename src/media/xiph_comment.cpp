/*
 * Reads a Vorbis comment structure into a tag, keeping the album, the title and a cover.
 * `read_vorbis_comments` walks the length-prefixed list once and passes embedded pictures to
 * `add_flac_picture`, which also takes raw FLAC picture blocks. The COVERART picture is returned
 * separately, and `parse_vorbis_comments` folds it into the tag only if the tag has no picture.
 */
#include "media/xiph_comment.h"

#include "media/tag_bytes.h"
#include "os/text.h"

namespace velmot::media {

namespace {

// COVERART names no picture type; the cover rules take it as any picture.
std::optional<Picture> coverart_picture(std::string_view base64, std::string_view mime) {
  std::optional<std::string> data = base64_decode(base64);
  if (!data || data->empty()) return std::nullopt;
  // The real size is recorded even when the image is over the limit and its data stays empty.
  Picture picture{kPictureOther, utf8_text(mime), {}, data->size()};
  if (data->size() <= kMaxCoverBytes) picture.data = std::move(*data);
  return picture;
}

}  // namespace

std::optional<VorbisComments> read_vorbis_comments(std::string_view bytes) {
  ByteCursor c(bytes);
  const auto vendor_size = c.le32v();
  if (!vendor_size || !c.take(*vendor_size)) return std::nullopt;
  const auto count = c.le32v();
  if (!count) return std::nullopt;
  VorbisComments out{Tag{TagType::vorbis_comments, {}, {}}, std::nullopt};
  Tag& tag = out.tag;
  std::optional<std::string_view> coverart;
  std::string_view coverart_mime;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto size = c.le32v();
    // A list cut short keeps what was read so far. This also bounds the loop, since the stated
    // count may be far larger than the bytes can hold.
    if (!size) break;
    const auto comment = c.take(*size);
    if (!comment) break;
    const std::size_t eq = comment->find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key = os::ascii_lower(comment->substr(0, eq));
    const std::string_view value = comment->substr(eq + 1);
    if (key == "album") {
      tag.add_item(ItemKey::album_title, utf8_text(value));
    } else if (key == "title") {
      tag.add_item(ItemKey::track_title, utf8_text(value));
    } else if (key == "metadata_block_picture" && tag.wants_picture(kPictureFrontCover)) {
      // Asking the tag first saves decoding a large picture it would not take.
      if (std::optional<std::string> raw = base64_decode(value)) add_flac_picture(tag, *raw);
    } else if (key == "coverart" && !coverart) {
      // Kept undecoded until the list ends, because its type or a preferred picture comment may
      // still follow. The first COVERART wins.
      coverart = value;
    } else if (key == "coverartmime" && coverart_mime.empty()) {
      coverart_mime = value;
    }
  }
  if (coverart && !tag.picture) out.coverart = coverart_picture(*coverart, coverart_mime);
  return out;
}

std::optional<Tag> parse_vorbis_comments(std::string_view bytes) {
  std::optional<VorbisComments> comments = read_vorbis_comments(bytes);
  if (!comments) return std::nullopt;
  if (!comments->tag.picture) comments->tag.picture = std::move(comments->coverart);
  return std::move(comments->tag);
}

void add_flac_picture(Tag& tag, std::string_view bytes) {
  ByteCursor c(bytes);
  const auto type = c.be32v();
  const auto mime_size = type ? c.be32v() : std::nullopt;
  const auto mime = mime_size ? c.take(*mime_size) : std::nullopt;
  const auto description_size = mime ? c.be32v() : std::nullopt;
  // Each read above yields nothing once an earlier one failed, so this one test covers them all.
  if (!description_size || !c.take(*description_size) || !c.take(16)) return;  // + geometry
  const auto data_size = c.be32v();
  const auto data = data_size ? c.take(*data_size) : std::nullopt;
  if (!data) return;
  // A type beyond one byte becomes the general kind instead of losing its high bits: 0x103 would
  // otherwise turn into 3.
  const std::uint8_t picture_type = *type <= 0xFF ? static_cast<std::uint8_t>(*type) : kPictureOther;
  tag.add_picture(picture_type, latin1_to_utf8(*mime), *data);
}

}  // namespace velmot::media
