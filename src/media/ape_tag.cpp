/*
 * Reads a tag backwards from its footer: the footer gives the size and item count, the items are
 * loaded in one piece, and each is offered to the Tag, which decides what to keep. A bad footer
 * yields no tag, while a damaged item only ends the walk and keeps what came before.
 */
#include "media/ape_tag.h"

#include <array>

#include "media/tag_bytes.h"
#include "os/text.h"

namespace velmot::media {

namespace {

constexpr std::size_t kFooterSize = 32;

struct CoverKey {
  std::string_view name;  // lower case
  std::uint8_t type;
};

constexpr std::array<CoverKey, 6> kCoverKeys = {{
    {"cover art (front)", kPictureFrontCover},
    {"cover art (back)", kPictureBackCover},
    {"cover art (other)", kPictureOther},
    {"cover art (icon)", 1},
    {"cover art (leaflet)", 5},
    {"cover art (media)", 6},
}};

void add_item(Tag& tag, std::string_view key, std::uint32_t flags, std::string_view value) {
  const std::string lower = os::ascii_lower(key);
  const std::uint32_t kind = (flags >> 1) & 3;  // 0 text, 1 binary, 2 external link
  if (lower == "album" || lower == "title") {
    std::optional<std::string> text;
    // A title or album that is not text is still added without text, and so takes the place of any
    // later item with the same key.
    if (kind == 0) text = utf8_text(split_terminated(value, 1).text);
    tag.add_item(lower == "album" ? ItemKey::album_title : ItemKey::track_title, std::move(text));
    return;
  }
  if (kind != 1) return;
  for (const CoverKey& cover : kCoverKeys) {
    if (lower != cover.name) continue;
    // A binary cover item is a terminated description followed by the image.
    const Terminated description = split_terminated(value, 1);
    if (description.found) tag.add_picture(cover.type, "", description.rest);
    return;
  }
}

// Each item is a value size, flags, a terminated key and the value. The size covers the value
// alone, so the key has to be split off before the value can be taken.
void parse_items(Tag& tag, std::string_view items, std::uint32_t count) {
  ByteCursor c(items);
  // The stated count is only an upper limit; the loop also ends when the bytes run out.
  for (std::uint32_t i = 0; i < count && c.remaining() > 0; ++i) {
    const auto size = c.le32v();
    const auto flags = c.le32v();
    if (!size || !flags) return;
    const Terminated key = split_terminated(c.rest(), 1);
    if (!key.found || key.text.empty()) return;
    ByteCursor after(key.rest);
    const auto value = after.take(*size);
    if (!value) return;
    add_item(tag, key.text, *flags, *value);
    c = ByteCursor(after.rest());
  }
}

}  // namespace

std::optional<Tag> read_ape_tag_ending_at(ByteSource& source, std::uint64_t end) {
  if (end < kFooterSize || end > source.size()) return std::nullopt;
  Result<std::string> footer = read_exact(source, end - kFooterSize, kFooterSize, kFooterSize);
  if (!footer || footer->substr(0, 8) != "APETAGEX") return std::nullopt;
  const std::uint32_t version = le32(*footer, 8);
  const std::uint64_t size = le32(*footer, 12);  // items and footer
  const std::uint32_t count = le32(*footer, 16);
  // Both size limits keep the subtractions below from wrapping. With end 1000 and size 232, the
  // items start at 768 and take 200 bytes, up to the footer at 968.
  if ((version != 1000 && version != 2000) || size < kFooterSize || size > end) return std::nullopt;
  // The size counts the items and the footer, never the optional header before the items.
  Result<std::string> items = read_exact(source, end - size, size - kFooterSize, kMaxTagBytes);
  if (!items) return std::nullopt;
  Tag tag{TagType::ape, {}, {}};
  parse_items(tag, *items, count);
  return tag;
}

}  // namespace velmot::media
