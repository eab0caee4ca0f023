// Ogg Vorbis, Opus and Speex: the second packet of the first logical stream holds the comments.
// FLAC in Ogg: the packets after the first are FLAC metadata blocks, the comments first, up to
// the block flagged last. Pages are read one by one, and only until the packets needed are read.
#include <deque>

#include "media/flac_metadata.h"
#include "media/format_readers.h"
#include "media/tag_bytes.h"
#include "media/xiph_comment.h"

namespace velmot::media {

namespace {

constexpr std::size_t kPageHeaderSize = 27;

// Hands out the packets of the first stream in order, reading a page only when none is ready.
class PacketReader {
 public:
  explicit PacketReader(ByteSource& source) : source_(source) {}

  // Nothing when the stream ends first, a page is damaged, or the packet passes the read limit.
  std::optional<std::string> next() {
    while (ready_.empty()) {
      if (++pages_ > kMaxWalkSteps || !read_page()) return std::nullopt;
    }
    std::string packet = std::move(ready_.front());
    ready_.pop_front();
    return packet;
  }

 private:
  bool read_page() {
    Result<std::string> header = read_exact(source_, pos_, kPageHeaderSize, kPageHeaderSize);
    if (!header || header->substr(0, 4) != "OggS" || (*header)[4] != '\0') return false;
    const std::uint32_t serial = le32(*header, 14);
    const std::size_t segments = static_cast<std::uint8_t>((*header)[26]);
    Result<std::string> lacing = read_exact(source_, pos_ + kPageHeaderSize, segments, segments);
    if (!lacing) return false;
    std::uint64_t body_size = 0;
    for (char l : *lacing) body_size += static_cast<std::uint8_t>(l);
    const std::uint64_t body_at = pos_ + kPageHeaderSize + segments;
    pos_ = body_at + body_size;
    if (!serial_) serial_ = serial;
    if (serial != *serial_) return true;  // another multiplexed stream
    Result<std::string> body = read_exact(source_, body_at, body_size, body_size);
    if (!body) return false;
    std::size_t at = 0;
    for (char l : *lacing) {
      const std::size_t n = static_cast<std::uint8_t>(l);
      if (partial_.size() + n > kMaxTagBytes) return false;
      partial_.append(*body, at, n);
      at += n;
      if (n < 255) ready_.push_back(std::exchange(partial_, {}));  // a lacing value below 255 ends the packet
    }
    return true;
  }

  ByteSource& source_;
  std::uint64_t pos_ = 0;
  int pages_ = 0;
  std::optional<std::uint32_t> serial_;
  std::deque<std::string> ready_;
  std::string partial_;
};

bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// The first packet of FLAC in Ogg: 0x7F "FLAC", the mapping's version (two bytes), the number of
// header packets after this one (0 when unknown), "fLaC" and the stream-info block.
constexpr std::string_view kOggFlacMagic = "\177FLAC";
constexpr std::size_t kOggFlacStreamInfoAt = 13;

std::optional<Tag> read_ogg_flac(PacketReader& reader, std::string_view first) {
  if (first.size() < kOggFlacStreamInfoAt + 4 || first.substr(9, 4) != "fLaC") return std::nullopt;
  if (static_cast<std::uint8_t>(first[kOggFlacStreamInfoAt]) & 0x80) return std::nullopt;  // no block after it
  const std::uint16_t header_packets = be16(first, 7);
  FlacMetadata metadata;
  for (int n = 1; n <= kMaxWalkSteps && (header_packets == 0 || n <= header_packets); ++n) {
    const std::optional<std::string> packet = reader.next();
    if (!packet || packet->size() < 4) break;
    const bool last = static_cast<std::uint8_t>((*packet)[0]) & 0x80;
    const int type = static_cast<std::uint8_t>((*packet)[0]) & 0x7F;
    // The block's own length, as far as the packet holds it.
    if (FlacMetadata::wants(type)) metadata.add_block(type, std::string_view(*packet).substr(4, be24(*packet, 1)));
    if (last) break;
  }
  return metadata.take_tag();
}

}  // namespace

void read_ogg_tags(ByteSource& source, std::vector<Tag>& tags) {
  PacketReader reader(source);
  const std::optional<std::string> id = reader.next();
  if (!id) return;
  if (starts_with(*id, kOggFlacMagic)) {
    if (std::optional<Tag> tag = read_ogg_flac(reader, *id)) tags.push_back(std::move(*tag));
    return;
  }
  std::string_view prefix;
  if (starts_with(*id, "\x01vorbis")) {
    prefix = "\x03vorbis";
  } else if (starts_with(*id, "OpusHead")) {
    prefix = "OpusTags";
  } else if (!starts_with(*id, "Speex   ")) {
    return;  // Speex comments have no prefix
  }
  const std::optional<std::string> packet = reader.next();
  if (!packet || !starts_with(*packet, prefix)) return;
  if (std::optional<Tag> tag = parse_vorbis_comments(std::string_view(*packet).substr(prefix.size()))) {
    tags.push_back(std::move(*tag));
  }
}

}  // namespace velmot::media
