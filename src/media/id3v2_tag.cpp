#include "media/id3v2_tag.h"

#include <algorithm>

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

constexpr std::uint64_t kReadBlock = 64 * 1024;
// A picture frame larger than the read limit is not read; its first bytes still give its type.
constexpr std::uint64_t kPictureHeadBytes = 4096;

// Undoes unsynchronisation: every 0xFF 0x00 pair loses its 0x00. `after_ff` carries a 0xFF that
// ended the previous piece, so a tag can be undone piece by piece.
void resynchronise_into(std::string& out, std::string_view bytes, bool& after_ff) {
  for (char byte : bytes) {
    if (after_ff && byte == '\0') {
      after_ff = false;
      continue;
    }
    out.push_back(byte);
    after_ff = static_cast<std::uint8_t>(byte) == 0xFF;
  }
}

std::string resynchronise(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool after_ff = false;
  resynchronise_into(out, bytes, after_ff);
  return out;
}

// Reads the tag body forward in blocks, undoing whole-tag unsynchronisation as it goes, so that
// memory follows the frames taken and never the size of the tag.
class BodyReader {
 public:
  BodyReader(ByteSource& source, std::uint64_t begin, std::uint64_t end, bool unsynchronised)
      : source_(source), next_(begin), end_(end), unsynchronised_(unsynchronised) {}

  // The next `n` bytes, valid until the next call; nothing when the body ends first.
  std::optional<std::string_view> take(std::uint64_t n) {
    const std::optional<std::string_view> out = peek(n);
    if (out) pos_ += static_cast<std::size_t>(n);
    return out;
  }

  // As take, but the bytes stay next in line.
  std::optional<std::string_view> peek(std::uint64_t n) {
    if (!fill(n)) return std::nullopt;
    return std::string_view(buffer_).substr(pos_, static_cast<std::size_t>(n));
  }

  // Passes over the next `n` bytes; false when the body ends first.
  bool skip(std::uint64_t n) {
    for (;;) {
      const std::uint64_t from_buffer = std::min<std::uint64_t>(n, buffered());
      pos_ += static_cast<std::size_t>(from_buffer);
      n -= from_buffer;
      if (n == 0) return true;
      if (!unsynchronised_) break;
      if (!fill(1)) return false;
    }
    if (n > end_ - next_) return false;
    next_ += n;
    return true;
  }

  // Whether `n` more bytes may lie in the body: exact for a plain body, an upper bound for an
  // unsynchronised one.
  bool may_hold(std::uint64_t n) const { return n <= buffered() + (end_ - next_); }

 private:
  std::size_t buffered() const { return buffer_.size() - pos_; }

  bool fill(std::uint64_t n) {
    if (buffered() >= n) return true;
    if (!may_hold(n)) return false;
    buffer_.erase(0, pos_);
    pos_ = 0;
    while (buffer_.size() < n && next_ < end_) {
      const std::uint64_t want = std::min(end_ - next_, std::max<std::uint64_t>(n - buffer_.size(), kReadBlock));
      Result<std::string> raw = source_.read(next_, static_cast<std::size_t>(want));
      if (!raw || raw->empty()) return false;
      next_ += raw->size();
      if (unsynchronised_) {
        resynchronise_into(buffer_, *raw, after_ff_);
      } else if (buffer_.empty()) {
        buffer_ = std::move(*raw);
      } else {
        buffer_ += *raw;
      }
    }
    return buffered() >= n;
  }

  ByteSource& source_;
  std::uint64_t next_;  // the next byte of the source to read
  std::uint64_t end_;
  bool unsynchronised_;
  bool after_ff_ = false;
  std::string buffer_;
  std::size_t pos_ = 0;
};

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

struct PictureHeader {
  std::uint8_t type = kPictureOther;
  std::string mime_type;
  std::size_t data_at = 0;  // where the picture's bytes begin in the frame
};

// APIC (2.3, 2.4): encoding, MIME type, picture type, description, data. PIC (2.2) has a
// three-letter image format instead of the MIME type.
std::optional<PictureHeader> picture_header(std::string_view data, bool v22) {
  ByteCursor c(data);
  const auto encoding = c.u8();
  if (!encoding) return std::nullopt;
  PictureHeader header;
  if (v22) {
    const auto format = c.take(3);
    if (!format) return std::nullopt;
    header.mime_type = mime_of_image_format(*format);
  } else {
    const Terminated mime = split_terminated(c.rest(), 1);
    if (!mime.found) return std::nullopt;
    header.mime_type = latin1_to_utf8(mime.text);
    c = ByteCursor(mime.rest);
  }
  const auto type = c.u8();
  if (!type) return std::nullopt;
  header.type = *type;
  const Terminated description = split_terminated(c.rest(), terminator_width(*encoding));
  if (!description.found) return std::nullopt;
  header.data_at = data.size() - description.rest.size();
  return header;
}

enum class FrameKind { album, title, picture, other };

struct Frame {
  FrameKind kind = FrameKind::other;
  std::uint64_t size = 0;
  std::uint16_t flags = 0;
  bool v22_body = false;  // a picture in it has the 2.2 image format in place of a MIME type
};

// The frames the tag still needs: the first text of each key and pictures until a front cover.
bool wanted(const Tag& tag, FrameKind kind) {
  switch (kind) {
    case FrameKind::album: return !tag.first_item(ItemKey::album_title);
    case FrameKind::title: return !tag.first_item(ItemKey::track_title);
    case FrameKind::picture: return tag.wants_picture(kPictureFrontCover);
    case FrameKind::other: return false;
  }
  return false;
}

bool is_frame_id(std::string_view id) {
  for (char c : id) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The three-letter 2.2 id that a store's player writes, padded with a zero byte, into the frame
// headers of its 2.3 tags; nothing for a real 2.3 id.
std::optional<std::string_view> v22_id_in_v23(std::string_view id, int major) {
  if (major != 3 || id[3] != '\0' || !is_frame_id(id.substr(0, 3))) return std::nullopt;
  return id.substr(0, 3);
}

bool is_frame_id_of(std::string_view id, int major) { return is_frame_id(id) || v22_id_in_v23(id, major); }

FrameKind kind_of_v22_id(std::string_view id) {
  if (id == "TAL") return FrameKind::album;
  if (id == "TT2") return FrameKind::title;
  if (id == "PIC") return FrameKind::picture;
  return FrameKind::other;
}

FrameKind kind_of_id(std::string_view id) {
  if (id == "TALB") return FrameKind::album;
  if (id == "TIT2") return FrameKind::title;
  if (id == "APIC") return FrameKind::picture;
  return FrameKind::other;
}

// The header of the next frame; nothing where padding or the end of the body comes. A frame
// whose id is not valid is passed over by its size like any frame the tag does not need.
std::optional<Frame> next_frame(BodyReader& body, int major) {
  const bool v22 = major == 2;
  const std::optional<std::string_view> header = body.take(v22 ? 6 : 10);
  if (!header || (*header)[0] == '\0') return std::nullopt;
  const std::string_view id = header->substr(0, v22 ? 3 : 4);
  Frame frame;
  if (v22) {
    if (is_frame_id(id)) frame.kind = kind_of_v22_id(id);
    frame.v22_body = true;
  } else if (const std::optional<std::string_view> short_id = v22_id_in_v23(id, major)) {
    frame.kind = kind_of_v22_id(*short_id);
    frame.v22_body = true;
  } else if (is_frame_id(id)) {
    frame.kind = kind_of_id(id);
  }
  if (v22) {
    frame.size = be24(*header, 3);
  } else if (major == 3) {
    frame.size = be32(*header, 4);
    frame.flags = be16(*header, 8);
  } else {
    // Some writers store plain sizes in 2.4 tags; a size that is not syncsafe is read plainly.
    const std::optional<std::uint32_t> safe = syncsafe32(*header, 4);
    frame.size = safe ? *safe : be32(*header, 4);
    frame.flags = be16(*header, 8);
  }
  return frame;
}

bool compressed_or_encrypted(int major, std::uint16_t flags) {
  return (major == 3 && (flags & 0x00C0)) || (major == 4 && (flags & 0x000C));
}

// The frame's content after the bytes its flags add (grouping identity, data length), with
// unsynchronisation undone where the frame or a 2.4 tag says so; `resynced` holds that copy.
std::optional<std::string_view> frame_content(std::string_view data, int major, std::uint16_t flags,
                                              bool tag_unsynchronised, std::string& resynced) {
  if (major == 3 && (flags & 0x0020)) {
    if (data.empty()) return std::nullopt;
    data.remove_prefix(1);
  } else if (major == 4) {
    if (flags & 0x0040) {
      if (data.empty()) return std::nullopt;
      data.remove_prefix(1);
    }
    if (flags & 0x0001) {
      if (data.size() < 4) return std::nullopt;
      data.remove_prefix(4);
    }
    if ((flags & 0x0002) || tag_unsynchronised) {
      resynced = resynchronise(data);
      data = resynced;
    }
  }
  return data;
}

void add_frame(Tag& tag, const Frame& frame, std::string_view content) {
  if (frame.kind == FrameKind::picture) {
    if (std::optional<PictureHeader> header = picture_header(content, frame.v22_body)) {
      tag.add_picture(header->type, std::move(header->mime_type), content.substr(header->data_at));
    }
  } else if (std::optional<std::string> text = text_frame(content)) {
    tag.add_item(frame.kind == FrameKind::album ? ItemKey::album_title : ItemKey::track_title, std::move(*text));
  }
}

// A picture frame over the read limit: only its first bytes are read, for the type that decides
// whether it is the cover; at this size it is never stored.
bool add_unread_picture(Tag& tag, BodyReader& body, const Frame& frame, int major, bool tag_unsynchronised) {
  const std::optional<std::string_view> head = body.take(kPictureHeadBytes);
  if (!head) return false;
  std::string resynced;
  const std::optional<std::string_view> content =
      frame_content(*head, major, frame.flags, tag_unsynchronised, resynced);
  if (content) {
    if (std::optional<PictureHeader> header = picture_header(*content, frame.v22_body)) {
      tag.add_unread_picture(header->type, std::move(header->mime_type), frame.size - header->data_at);
    }
  }
  return body.skip(frame.size - kPictureHeadBytes);
}

void parse_frames(Tag& tag, BodyReader& body, int major, bool tag_unsynchronised) {
  for (int step = 0; step < kMaxWalkSteps; ++step) {
    const std::optional<Frame> frame = next_frame(body, major);
    if (!frame || !body.may_hold(frame->size)) return;
    if (!wanted(tag, frame->kind) || compressed_or_encrypted(major, frame->flags) ||
        (frame->size > kMaxTagBytes && frame->kind != FrameKind::picture)) {
      if (!body.skip(frame->size)) return;
      continue;
    }
    if (frame->size > kMaxTagBytes) {
      if (!add_unread_picture(tag, body, *frame, major, tag_unsynchronised)) return;
      continue;
    }
    const std::optional<std::string_view> data = body.take(frame->size);
    if (!data) return;
    std::string resynced;
    const std::optional<std::string_view> content =
        frame_content(*data, major, frame->flags, tag_unsynchronised, resynced);
    if (content) add_frame(tag, *frame, *content);
  }
}

// Whether the four bytes where the extended header's size should stand begin a frame instead,
// as they do in tags whose writers set the flag without writing the header: they are a frame id,
// and as a size they would not fit in the tag.
bool frame_instead_of_extended_header(BodyReader& body, int major) {
  const std::optional<std::string_view> next = body.peek(4);
  if (!next || !is_frame_id_of(*next, major)) return false;
  if (major == 3) return !body.may_hold(4 + std::uint64_t{be32(*next, 0)});
  const std::optional<std::uint32_t> size = syncsafe32(*next, 0);
  return !size || !body.may_hold(*size);
}

Tag parse_body(BodyReader& body, int major, std::uint8_t flags) {
  Tag tag{TagType::id3v2, {}, {}};
  if (major == 2 && (flags & 0x40)) return tag;  // 2.2 compression has no defined method
  if (major >= 3 && (flags & 0x40) && !frame_instead_of_extended_header(body, major)) {
    const std::optional<std::string_view> size_field = body.take(4);
    if (!size_field) return tag;
    // 2.3 counts the extended header without its size field; 2.4 with it, in syncsafe form.
    std::uint64_t rest = 0;
    if (major == 3) {
      rest = be32(*size_field, 0);
    } else {
      const std::optional<std::uint32_t> size = syncsafe32(*size_field, 0);
      if (!size || *size < 6) return tag;
      rest = *size - 4;
    }
    if (!body.skip(rest)) return tag;
  }
  parse_frames(tag, body, major, (flags & 0x80) && major == 4);
  return tag;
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

std::optional<Tag> read_id3v2_at(ByteSource& source, std::uint64_t offset, std::uint64_t end) {
  if (end > source.size() || offset > end || end - offset < kId3v2HeaderSize) return std::nullopt;
  Result<std::string> header = read_exact(source, offset, kId3v2HeaderSize, kId3v2HeaderSize);
  if (!header) return std::nullopt;
  const std::optional<std::uint64_t> size = id3v2_tag_size(*header);
  if (!size) return std::nullopt;
  // A tag cut short by the end of the file (a download stopped early) keeps the frames that lie
  // wholly inside it; a tag longer than the chunk that holds it is not read.
  if (*size > end - offset && end != source.size()) return std::nullopt;
  const int major = static_cast<std::uint8_t>((*header)[3]);
  const auto flags = static_cast<std::uint8_t>((*header)[5]);
  const std::uint64_t body = offset + kId3v2HeaderSize;
  const std::uint64_t body_end = std::min<std::uint64_t>(body + *syncsafe32(*header, 6), end);
  // Before 2.4, unsynchronisation covers the whole body; in 2.4 each frame on its own.
  BodyReader reader(source, body, body_end, (flags & 0x80) && major < 4);
  return parse_body(reader, major, flags);
}

}  // namespace velmot::media
