// MP4 (m4a, m4b, alac): the item list at moov/udta/meta/ilst. Atoms are walked by their
// headers; only the item list is read into memory, so the media data is never touched.
#include "media/format_readers.h"
#include "media/tag_bytes.h"

namespace velmot::media {

namespace {

struct Atom {
  std::string type;
  std::uint64_t body = 0;  // first byte after the header
  std::uint64_t end = 0;
};

// The child of [begin, end) with this type; sizes that leave the parent end the walk.
std::optional<Atom> find_child(ByteSource& source, std::uint64_t begin, std::uint64_t end, std::string_view type) {
  std::uint64_t pos = begin;
  for (int step = 0; step < kMaxWalkSteps && end - pos >= 8; ++step) {
    Result<std::string> header = read_exact(source, pos, 16 <= end - pos ? 16 : 8, 16);
    if (!header) return std::nullopt;
    std::uint64_t size = be32(*header, 0);
    std::uint64_t header_size = 8;
    if (size == 1) {
      if (header->size() < 16) return std::nullopt;
      size = be64(*header, 8);
      header_size = 16;
    } else if (size == 0) {
      size = end - pos;  // runs to the end of its parent
    }
    if (size < header_size || size > end - pos) return std::nullopt;
    Atom atom{header->substr(4, 4), pos + header_size, pos + size};
    if (atom.type == type) return atom;
    pos = atom.end;
  }
  return std::nullopt;
}

std::string mime_of_cover_type(std::uint32_t type) {
  switch (type) {
    case 13: return "image/jpeg";
    case 14: return "image/png";
    case 12: return "image/gif";
    case 27: return "image/bmp";
    default: return "";
  }
}

// One item of the list: its "data" children carry a type indicator, a locale and the value.
void add_item(Tag& tag, std::string_view name, std::string_view body) {
  const bool album = name ==
                     "\xA9"
                     "alb";
  const bool title = name ==
                     "\xA9"
                     "nam";
  const bool cover = name == "covr";
  if (!album && !title && !cover) return;
  ByteCursor c(body);
  for (int step = 0; step < kMaxWalkSteps && c.remaining() >= 8; ++step) {
    const auto size = c.be32v();
    const auto type = c.take(4);
    if (!size || !type || *size < 8) return;
    const auto data = c.take(*size - 8);
    if (!data) return;
    if (*type != "data" || data->size() < 8) continue;
    const std::uint32_t value_type = be32(*data, 0) & 0xFFFFFF;
    const std::string_view value = data->substr(8);
    if (cover) {
      tag.add_picture(kPictureFrontCover, mime_of_cover_type(value_type), value);
      continue;
    }
    std::optional<std::string> text;
    if (value_type == 1) text = utf8_text(value);
    if (value_type == 2) text = utf16_to_utf8_bytes(value, true);
    tag.add_item(album ? ItemKey::album_title : ItemKey::track_title, std::move(text));
  }
}

Tag parse_item_list(std::string_view list) {
  Tag tag{TagType::mp4_ilst, {}, {}};
  ByteCursor c(list);
  for (int step = 0; step < kMaxWalkSteps && c.remaining() >= 8; ++step) {
    const auto size = c.be32v();
    const auto name = c.take(4);
    if (!size || !name || *size < 8) break;
    const auto body = c.take(*size - 8);
    if (!body) break;
    add_item(tag, *name, *body);
  }
  return tag;
}

}  // namespace

void read_mp4_tags(ByteSource& source, std::vector<Tag>& tags) {
  const std::optional<Atom> moov = find_child(source, 0, source.size(), "moov");
  if (!moov) return;
  const std::optional<Atom> udta = find_child(source, moov->body, moov->end, "udta");
  if (!udta) return;
  std::optional<Atom> meta = find_child(source, udta->body, udta->end, "meta");
  if (!meta) return;
  // "meta" is a full atom with four bytes of version and flags, except in files that follow
  // the older QuickTime layout, where its first child ("hdlr") follows the header directly.
  Result<std::string> peek = read_exact(source, meta->body, 8, 8);
  if (!peek) return;
  const std::uint64_t children = peek->substr(4, 4) == "hdlr" ? meta->body : meta->body + 4;
  if (children > meta->end) return;
  const std::optional<Atom> ilst = find_child(source, children, meta->end, "ilst");
  if (!ilst) return;
  Result<std::string> list = read_exact(source, ilst->body, ilst->end - ilst->body, kMaxTagBytes);
  if (!list) return;
  tags.push_back(parse_item_list(*list));
}

}  // namespace velmot::media
