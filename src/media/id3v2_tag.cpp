#include "media/id3v2_tag.h"

#include "media/tag_bytes.h"

namespace velmot::media {

namespace {

std::optional<std::uint32_t> syncsafe32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(b[at + i]);
    if (byte & 0x80) return std::nullopt;
    v = (v << 7) | byte;
  }
  return v;
}

// Undoes unsynchronisation: every 0xFF 0x00 pair loses its 0x00.
std::string resynchronise(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (static_cast<std::uint8_t>(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
  }
  return out;
}

std::size_t terminator_width(std::uint8_t encoding) { return (encoding == 1 || encoding == 2) ? 2 : 1; }

std::string decode_text(std::uint8_t encoding, std::string_view bytes) {
  switch (encoding) {
    case 1: return utf16_to_utf8_bytes(bytes, false);
    case 2: return utf16_to_utf8_bytes(bytes, true);
    case 3: return utf8_text(bytes);
    default: return latin1_to_utf8(bytes);
  }
}

// A text frame: an encoding byte and one or more terminated strings; the first one counts.
std::optional<std::string> text_frame(std::string_view data) {
  ByteCursor c(data);
  const auto encoding = c.u8();
  if (!encoding) return std::nullopt;
  return decode_text(*encoding, split_terminated(c.rest(), terminator_width(*encoding)).text);
}

std::string mime_of_image_format(std::string_view format) {
  if (format == "JPG") return "image/jpeg";
  if (format == "PNG") return "image/png";
  return std::string(format);
}

// APIC (2.3, 2.4): encoding, MIME type, picture type, description, data. PIC (2.2) has a
// three-letter image format instead of the MIME type.
std::optional<Picture> picture_frame(std::string_view data, bool v22) {
  ByteCursor c(data);
  const auto encoding = c.u8();
  if (!encoding) return std::nullopt;
  Picture picture;
  if (v22) {
    const auto format = c.take(3);
    if (!format) return std::nullopt;
    picture.mime_type = mime_of_image_format(*format);
  } else {
    const Terminated mime = split_terminated(c.rest(), 1);
    if (!mime.found) return std::nullopt;
    picture.mime_type = latin1_to_utf8(mime.text);
    c = ByteCursor(mime.rest);
  }
  const auto type = c.u8();
  if (!type) return std::nullopt;
  picture.type = *type;
  const Terminated description = split_terminated(c.rest(), terminator_width(*encoding));
  if (!description.found) return std::nullopt;
  picture.data = std::string(description.rest);
  return picture;
}

struct FrameIds {
  std::string_view album;
  std::string_view title;
  std::string_view picture;
};

void add_frame(Tag& tag, const FrameIds& ids, std::string_view id, std::string_view data, bool v22) {
  if (id == ids.album || id == ids.title) {
    if (std::optional<std::string> text = text_frame(data)) {
      tag.items.push_back({id == ids.album ? ItemKey::album_title : ItemKey::track_title, std::move(*text)});
    }
  } else if (id == ids.picture) {
    if (std::optional<Picture> picture = picture_frame(data, v22)) tag.pictures.push_back(std::move(*picture));
  }
}

bool is_frame_id(std::string_view id) {
  for (char c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void parse_frames(Tag& tag, std::string_view frames, int major, bool tag_unsynchronised) {
  const bool v22 = major == 2;
  const std::size_t header = v22 ? 6 : 10;
  const std::size_t id_size = v22 ? 3 : 4;
  const FrameIds ids = v22 ? FrameIds{"TAL", "TT2", "PIC"} : FrameIds{"TALB", "TIT2", "APIC"};
  std::size_t pos = 0;
  while (frames.size() - pos >= header) {
    const std::string_view id = frames.substr(pos, id_size);
    if (!is_frame_id(id)) break;  // padding or garbage ends the frames
    std::uint64_t size = 0;
    std::uint16_t flags = 0;
    if (v22) {
      size = be24(frames, pos + 3);
    } else if (major == 3) {
      size = be32(frames, pos + 4);
      flags = be16(frames, pos + 8);
    } else {
      // Some writers store plain sizes in 2.4 tags; a size that is not syncsafe is read plainly.
      const std::optional<std::uint32_t> safe = syncsafe32(frames, pos + 4);
      size = safe ? *safe : be32(frames, pos + 4);
      flags = be16(frames, pos + 8);
    }
    pos += header;
    if (size > frames.size() - pos) break;
    std::string_view data = frames.substr(pos, static_cast<std::size_t>(size));
    pos += static_cast<std::size_t>(size);

    std::string resynced;
    if (major == 3) {
      if (flags & 0x00C0) continue;  // compressed or encrypted
      if (flags & 0x0020) {          // grouping identity byte
        if (data.empty()) continue;
        data.remove_prefix(1);
      }
    } else if (major == 4) {
      if (flags & 0x000C) continue;  // compressed or encrypted
      if (flags & 0x0040) {
        if (data.empty()) continue;
        data.remove_prefix(1);
      }
      if (flags & 0x0001) {  // data length indicator
        if (data.size() < 4) continue;
        data.remove_prefix(4);
      }
      if ((flags & 0x0002) || tag_unsynchronised) {
        resynced = resynchronise(data);
        data = resynced;
      }
    }
    add_frame(tag, ids, id, data, v22);
  }
}

}  // namespace

std::optional<std::uint64_t> id3v2_tag_size(std::string_view header) {
  if (header.size() < kId3v2HeaderSize || header.substr(0, 3) != "ID3") return std::nullopt;
  const auto major = static_cast<std::uint8_t>(header[3]);
  if (major < 2 || major > 4 || static_cast<std::uint8_t>(header[4]) == 0xFF) return std::nullopt;
  const std::optional<std::uint32_t> size = syncsafe32(header, 6);
  if (!size) return std::nullopt;
  const bool footer = major == 4 && (static_cast<std::uint8_t>(header[5]) & 0x10);
  return kId3v2HeaderSize + *size + (footer ? kId3v2HeaderSize : 0);
}

std::optional<Tag> parse_id3v2(std::string_view bytes) {
  const std::optional<std::uint64_t> total = id3v2_tag_size(bytes);
  if (!total || *total > bytes.size()) return std::nullopt;
  const int major = static_cast<std::uint8_t>(bytes[3]);
  const auto flags = static_cast<std::uint8_t>(bytes[5]);
  const std::size_t body_size = static_cast<std::size_t>(*syncsafe32(bytes, 6));
  std::string_view body = bytes.substr(kId3v2HeaderSize, body_size);
  Tag tag{TagType::id3v2, {}, {}};

  const bool unsynchronised = flags & 0x80;
  std::string resynced;
  if (unsynchronised && major < 4) {
    resynced = resynchronise(body);
    body = resynced;
  }
  if (major == 2 && (flags & 0x40)) return tag;  // 2.2 compression has no defined method
  if (major >= 3 && (flags & 0x40)) {
    if (body.size() < 4) return tag;
    // 2.3 counts the extended header without its size field; 2.4 with it, in syncsafe form.
    std::uint64_t skip = 0;
    if (major == 3) {
      skip = 4 + static_cast<std::uint64_t>(be32(body, 0));
    } else {
      const std::optional<std::uint32_t> size = syncsafe32(body, 0);
      if (!size || *size < 6) return tag;
      skip = *size;
    }
    if (skip > body.size()) return tag;
    body.remove_prefix(static_cast<std::size_t>(skip));
  }
  parse_frames(tag, body, major, unsynchronised && major == 4);
  return tag;
}

std::optional<Tag> read_id3v2_at(ByteSource& source, std::uint64_t offset, std::uint64_t end) {
  if (end > source.size() || offset > end || end - offset < kId3v2HeaderSize) return std::nullopt;
  Result<std::string> header = read_exact(source, offset, kId3v2HeaderSize, kId3v2HeaderSize);
  if (!header) return std::nullopt;
  const std::optional<std::uint64_t> size = id3v2_tag_size(*header);
  if (!size || *size > end - offset) return std::nullopt;
  Result<std::string> bytes = read_exact(source, offset, *size, kMaxTagBytes);
  if (!bytes) return std::nullopt;
  return parse_id3v2(*bytes);
}

}  // namespace velmot::media
