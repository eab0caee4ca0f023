// Bounds-checked reading of the integers and texts that tag formats store.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmot::media {

// The most bytes any one tag, tag block, header or packet may occupy before it is skipped unread.
inline constexpr std::uint64_t kMaxTagBytes = 32u << 20;
// The most chunks, atoms, blocks or pages one walk visits.
inline constexpr int kMaxWalkSteps = 4096;

std::uint16_t be16(std::string_view b, std::size_t at);
std::uint32_t be24(std::string_view b, std::size_t at);
std::uint32_t be32(std::string_view b, std::size_t at);
std::uint64_t be64(std::string_view b, std::size_t at);
std::uint16_t le16(std::string_view b, std::size_t at);
std::uint32_t le32(std::string_view b, std::size_t at);
std::uint64_t le64(std::string_view b, std::size_t at);

// Walks forward through a buffer; every take fails instead of reading past the end.
class ByteCursor {
 public:
  explicit ByteCursor(std::string_view bytes) : bytes_(bytes) {}
  std::size_t remaining() const { return bytes_.size() - pos_; }
  std::size_t position() const { return pos_; }
  std::optional<std::string_view> take(std::uint64_t n);
  std::optional<std::uint8_t> u8();
  std::optional<std::uint16_t> le16v();
  std::optional<std::uint32_t> le32v();
  std::optional<std::uint64_t> le64v();
  std::optional<std::uint32_t> be32v();
  std::string_view rest();

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

std::string latin1_to_utf8(std::string_view bytes);
// UTF-16 with an optional byte order mark; without one, `big_endian` decides.
std::string utf16_to_utf8_bytes(std::string_view bytes, bool big_endian);
// UTF-8 with invalid sequences replaced.
std::string utf8_text(std::string_view bytes);
// UTF-8 when it is valid, else Latin-1 (older writers of RIFF INFO used the code page).
std::string utf8_or_latin1(std::string_view bytes);

// The text up to the first terminator of `width` (1 or 2) bytes aligned to the width, and the
// rest after it; without a terminator the whole text and an empty rest.
struct Terminated {
  std::string_view text;
  std::string_view rest;
  bool found = false;
};
Terminated split_terminated(std::string_view bytes, std::size_t width);

// RFC 4648 base64; nothing for malformed input.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace velmot::media
