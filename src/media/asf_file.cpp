// ASF (wma): the header object, read whole, holds the content description (title), the extended
// content description and, inside the header extension, the metadata and metadata library
// objects (album title, WM/Picture).
#include "media/format_readers.h"
#include "media/tag_bytes.h"

namespace velmot::media {

namespace {

using namespace std::string_view_literals;

// GUIDs as they are stored: the first three fields little-endian.
constexpr std::string_view kHeaderGuid = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;
constexpr std::string_view kContentDescriptionGuid =
    "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;
constexpr std::string_view kExtendedContentGuid = "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50"sv;
constexpr std::string_view kHeaderExtensionGuid = "\xB5\x03\xBF\x5F\x2E\xA9\xCF\x11\x8E\xE3\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view kMetadataGuid = "\xEA\xCB\xF8\xC5\xAF\x5B\x77\x48\x84\x67\xAA\x8C\x44\xFA\x4C\xCA"sv;
constexpr std::string_view kMetadataLibraryGuid = "\x94\x1C\x23\x44\x98\x94\xD1\x49\xA1\x41\x1D\x13\x4E\x45\x70\x54"sv;

// A 16-byte GUID and a 64-bit size, which counts these 24 bytes too.
constexpr std::size_t kObjectHeaderSize = 24;
constexpr std::uint16_t kUnicodeType = 0;
constexpr std::uint16_t kBytesType = 1;

// The terminator is two bytes wide here, one UTF-16 unit; whatever follows it is dropped.
std::string utf16le(std::string_view bytes) { return utf16_to_utf8_bytes(split_terminated(bytes, 2).text, false); }

// WM/Picture: type, data size, MIME type and description (terminated UTF-16LE), data.
void add_picture(Tag& tag, std::string_view value) {
  ByteCursor c(value);
  const auto type = c.u8();
  // The size is read only if the type was there, so a short value ends up as a missing size and a
  // single test covers both.
  const auto size = type ? c.le32v() : std::nullopt;
  // Asking before the strings are split spares the work for pictures that would not become the
  // cover.
  if (!size || !tag.wants_picture(*type)) return;
  const Terminated mime = split_terminated(c.rest(), 2);
  const Terminated description = split_terminated(mime.rest, 2);
  if (!mime.found || !description.found) return;
  ByteCursor data(description.rest);
  // The stated size counts only the image bytes after both strings; a size beyond the value drops
  // the picture.
  const auto bytes = data.take(*size);
  if (!bytes) return;
  tag.add_picture(*type, utf16_to_utf8_bytes(mime.text, false), *bytes);
}

// Shared by the extended content and metadata parsers, which lay out their records differently but
// end with the same name, type and value. Names are compared with their exact letter case.
void add_attribute(Tag& tag, std::string_view raw_name, std::uint16_t type, std::string_view value) {
  const std::string name = utf16le(raw_name);
  if (name == "WM/AlbumTitle") {
    std::optional<std::string> text;
    // Any other type leaves the text unset, yet the item is still added and blocks a later album
    // title in this tag.
    if (type == kUnicodeType) text = utf16le(value);
    tag.add_item(ItemKey::album_title, std::move(text));
  } else if (name == "WM/Picture" && type == kBytesType) {
    add_picture(tag, value);
  }
}

void parse_content_description(Tag& tag, std::string_view body) {
  // The first 10 bytes hold lengths, the title's first, and the title itself follows directly
  // after them. A stated length beyond the body adds no item.
  if (body.size() < 10) return;
  const std::uint16_t title_size = le16(body, 0);
  ByteCursor c(body.substr(10));
  if (const auto title = c.take(title_size)) tag.add_item(ItemKey::track_title, utf16le(*title));
}

void parse_extended_content(Tag& tag, std::string_view body) {
  ByteCursor c(body);
  const auto count = c.le16v();
  for (std::uint32_t i = 0; count && i < *count; ++i) {
    // Each field is read only if the one before it succeeded, so testing the value at the end
    // covers the whole record. A truncated record ends the walk, and the attributes already added
    // stay.
    const auto name_size = c.le16v();
    const auto name = name_size ? c.take(*name_size) : std::nullopt;
    const auto type = name ? c.le16v() : std::nullopt;
    const auto value_size = type ? c.le16v() : std::nullopt;
    const auto value = value_size ? c.take(*value_size) : std::nullopt;
    if (!value) return;
    add_attribute(tag, *name, *type, *value);
  }
}

// Metadata and metadata library records: two 16-bit fields, name size, type, 32-bit value size.
void parse_metadata_records(Tag& tag, std::string_view body) {
  ByteCursor c(body);
  const auto count = c.le16v();
  for (std::uint32_t i = 0; count && i < *count; ++i) {
    if (!c.take(4)) return;
    const auto name_size = c.le16v();
    const auto type = name_size ? c.le16v() : std::nullopt;
    // Here both sizes come before the name, and the value size has 32 bits, so the name is taken
    // only after all the fixed fields are read.
    const auto value_size = type ? c.le32v() : std::nullopt;
    const auto name = value_size ? c.take(*name_size) : std::nullopt;
    const auto value = name ? c.take(*value_size) : std::nullopt;
    if (!value) return;
    add_attribute(tag, *name, *type, *value);
  }
}

template <class Visit>
void for_each_object(std::string_view objects, Visit visit) {
  ByteCursor c(objects);
  // The step limit bounds the work on an input packed with tiny objects; fewer than 24 leftover
  // bytes cannot hold another object and are ignored.
  for (int step = 0; step < kMaxWalkSteps && c.remaining() >= kObjectHeaderSize; ++step) {
    const auto guid = c.take(16);
    const auto size = c.le64v();
    // A size below 24 would make the subtraction wrap. An object of size 100 has a body of 76
    // bytes.
    if (!guid || !size || *size < kObjectHeaderSize) return;
    const auto body = c.take(*size - kObjectHeaderSize);
    if (!body) return;
    visit(*guid, *body);
  }
}

}  // namespace

bool begins_with_asf_header(std::string_view bytes) { return bytes.substr(0, kHeaderGuid.size()) == kHeaderGuid; }

void read_asf_tags(ByteSource& source, std::vector<Tag>& tags) {
  // The object header takes 24 of these 30 bytes; the child objects begin after the other 6.
  Result<std::string> header = read_exact(source, 0, 30, 30);
  if (!header || !begins_with_asf_header(*header)) return;
  const std::uint64_t size = le64(*header, 16);
  if (size < 30) return;
  // Reads from offset 0 again, so the same 30 bytes are cut off before the walk. Views passed to
  // the visitors point into this string, which must outlive the walk.
  Result<std::string> object = read_exact(source, 0, size, kMaxTagBytes);
  if (!object) return;
  Tag tag{TagType::asf, {}, {}};
  for_each_object(std::string_view(*object).substr(30), [&](std::string_view guid, std::string_view body) {
    if (guid == kContentDescriptionGuid) {
      parse_content_description(tag, body);
    } else if (guid == kExtendedContentGuid) {
      parse_extended_content(tag, body);
    } else if (guid == kHeaderExtensionGuid && body.size() >= 22) {
      // The nested objects start after 22 fixed bytes; the size test in the condition keeps substr
      // in range.
      for_each_object(body.substr(22), [&](std::string_view inner, std::string_view inner_body) {
        if (inner == kMetadataGuid || inner == kMetadataLibraryGuid) parse_metadata_records(tag, inner_body);
      });
    }
  });
  // The tag is added even when no known item was found in it.
  tags.push_back(std::move(tag));
}

}  // namespace velmot::media
