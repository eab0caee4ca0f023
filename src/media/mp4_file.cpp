// MP4 (m4a, m4b, alac): the item list at moov/udta/meta/ilst. Atoms are walked by their
// headers; only the items the tag needs are read into memory, so the media data is never touched.
#include "media/format_readers.h"
#include "media/tag_bytes.h"

namespace velmot::media {

namespace {

struct Atom {
  std::string type;
  std::uint64_t body = 0;  // first byte after the header
  std::uint64_t end = 0;
};

// The atom that starts at `pos` in a parent ending at `end`; nothing when it leaves the parent.
std::optional<Atom> atom_at(ByteSource& source, std::uint64_t pos, std::uint64_t end) {
  if (end - pos < 8) return std::nullopt;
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
  return Atom{header->substr(4, 4), pos + header_size, pos + size};
}

// The child of [begin, end) with this type.
std::optional<Atom> find_child(ByteSource& source, std::uint64_t begin, std::uint64_t end, std::string_view type) {
  std::uint64_t pos = begin;
  for (int step = 0; step < kMaxWalkSteps; ++step) {
    const std::optional<Atom> atom = atom_at(source, pos, end);
    if (!atom || atom->type == type) return atom;
    pos = atom->end;
  }
  return std::nullopt;
}

constexpr std::string_view kAlbumItem =
    "\xA9"
    "alb";
constexpr std::string_view kTitleItem =
    "\xA9"
    "nam";
constexpr std::string_view kCoverItem = "covr";

std::string mime_of_cover_type(std::uint32_t type) {
  switch (type) {
    case 13: return "image/jpeg";
    case 14: return "image/png";
    case 12: return "image/gif";
    case 27: return "image/bmp";
    default: return "";
  }
}

// Whether the tag still needs this item: every cover atom is a front cover, so the first counts.
bool wanted_item(const Tag& tag, std::string_view name) {
  if (name == kAlbumItem) return !tag.first_item(ItemKey::album_title);
  if (name == kTitleItem) return !tag.first_item(ItemKey::track_title);
  if (name == kCoverItem) return tag.wants_picture(kPictureFrontCover);
  return false;
}

// One item of the list: its "data" children carry a type indicator, a locale and the value.
void add_item(Tag& tag, std::string_view name, std::string_view body) {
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
    if (name == kCoverItem) {
      tag.add_picture(kPictureFrontCover, mime_of_cover_type(value_type), value);
      continue;
    }
    std::optional<std::string> text;
    if (value_type == 1) text = utf8_text(value);
    if (value_type == 2) text = utf16_to_utf8_bytes(value, true);
    tag.add_item(name == kAlbumItem ? ItemKey::album_title : ItemKey::track_title, std::move(text));
  }
}

// A cover item larger than the read limit: its first picture alone is read, and only when it
// may be stored as a cover; a larger one counts by its size.
void add_large_cover(ByteSource& source, const Atom& item, Tag& tag) {
  const std::optional<Atom> data = find_child(source, item.body, item.end, "data");
  if (!data || data->end - data->body < 8) return;
  Result<std::string> head = read_exact(source, data->body, 8, 8);
  if (!head) return;
  const std::string mime_type = mime_of_cover_type(be32(*head, 0) & 0xFFFFFF);
  const std::uint64_t size = data->end - data->body - 8;
  if (Result<std::string> bytes = read_exact(source, data->body + 8, size, kMaxCoverBytes)) {
    tag.add_picture(kPictureFrontCover, mime_type, *bytes);
  } else {
    tag.add_unread_picture(kPictureFrontCover, mime_type, size);
  }
}

// Each item is read on its own, so a cover beyond the read limit leaves the album and title
// around it readable.
Tag read_item_list(ByteSource& source, const Atom& list) {
  Tag tag{TagType::mp4_ilst, {}, {}};
  std::uint64_t pos = list.body;
  for (int step = 0; step < kMaxWalkSteps; ++step) {
    const std::optional<Atom> item = atom_at(source, pos, list.end);
    if (!item) break;
    pos = item->end;
    if (!wanted_item(tag, item->type)) continue;
    if (Result<std::string> body = read_exact(source, item->body, item->end - item->body, kMaxTagBytes)) {
      add_item(tag, item->type, *body);
    } else if (item->type == kCoverItem) {
      add_large_cover(source, *item, tag);
    }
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
  tags.push_back(read_item_list(source, *ilst));
}

}  // namespace velmot::media
