/*
 * Cuts title and album out of fixed places in the record, once its size and "TAG" mark have been
 * checked.
 */
#include "media/id3v1_tag.h"

#include "media/tag_bytes.h"

namespace velmot::media {

namespace {

// Text ends at the first zero byte, then loses trailing blanks, so a field of blanks alone comes
// out empty and gives no item.
std::string field(std::string_view record, std::size_t at) {
  std::string_view f = split_terminated(record.substr(at, 30), 1).text;
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  return latin1_to_utf8(f);
}

}  // namespace

bool is_id3v1(std::string_view record) { return record.size() == kId3v1Size && record.substr(0, 3) == "TAG"; }

std::optional<Tag> parse_id3v1(std::string_view record) {
  if (!is_id3v1(record)) return std::nullopt;
  Tag tag{TagType::id3v1, {}, {}};
  if (std::string title = field(record, 3); !title.empty()) tag.add_item(ItemKey::track_title, title);
  if (std::string album = field(record, 63); !album.empty()) tag.add_item(ItemKey::album_title, album);
  return tag;
}

}  // namespace velmot::media
