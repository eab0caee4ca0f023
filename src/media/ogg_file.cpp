// Ogg Vorbis and Opus: the second packet of the first logical stream holds the comments. Pages
// are read one by one, and only until that packet is complete.
#include "media/format_readers.h"
#include "media/tag_bytes.h"
#include "media/xiph_comment.h"

namespace velmot::media {

namespace {

constexpr std::size_t kPageHeaderSize = 27;

// Gathers the first two packets of the first stream.
class PacketReader {
 public:
  explicit PacketReader(ByteSource& source) : source_(source) {}

  // Fills packets_ until it holds `wanted` complete packets; false when the stream ends first.
  bool read_packets(std::size_t wanted) {
    for (int step = 0; step < kMaxWalkSteps && complete_ < wanted; ++step) {
      if (!read_page()) return false;
    }
    return complete_ >= wanted;
  }
  const std::string& packet(std::size_t i) const { return packets_[i]; }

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
      if (packets_.size() == complete_) packets_.emplace_back();
      if (packets_.back().size() + n > kMaxTagBytes) return false;
      packets_.back().append(*body, at, n);
      at += n;
      if (n < 255) ++complete_;  // a lacing value below 255 ends the packet
      if (complete_ >= 2) break;
    }
    return true;
  }

  ByteSource& source_;
  std::uint64_t pos_ = 0;
  std::optional<std::uint32_t> serial_;
  std::vector<std::string> packets_;
  std::size_t complete_ = 0;
};

}  // namespace

void read_ogg_tags(ByteSource& source, std::vector<Tag>& tags) {
  PacketReader reader(source);
  if (!reader.read_packets(2)) return;
  const std::string_view id = reader.packet(0);
  std::string_view comments = reader.packet(1);
  std::string_view prefix;
  if (id.substr(0, 7) == "\x01vorbis") {
    prefix = "\x03vorbis";
  } else if (id.substr(0, 8) == "OpusHead") {
    prefix = "OpusTags";
  } else {
    return;
  }
  if (comments.substr(0, prefix.size()) != prefix) return;
  comments.remove_prefix(prefix.size());
  if (std::optional<Tag> tag = parse_vorbis_comments(comments)) tags.push_back(std::move(*tag));
}

}  // namespace velmot::media
