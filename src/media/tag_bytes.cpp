/*
 * Decodes the integers, strings and base64 found in tag data held in memory. The fixed-width
 * readers assume their bytes are there, and ByteCursor supplies the check: its typed reads go
 * through `take`, which hands out a slice only if it fits, and then decode that slice. The text
 * functions turn raw bytes into UTF-8 strings, while cursor slices and split results stay views,
 * so the underlying buffer must outlive them.
 */
#include "media/tag_bytes.h"

#include "os/text.h"

namespace velmot::media {

namespace {

// Needs `at + n` to lie within `b`, as nothing is checked here. The cast to an unsigned byte stops
// values from 0x80 up being sign-extended over the bytes already gathered. Bytes 01 02 give
// 0x0102, or 258.
std::uint64_t be_n(std::string_view b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

std::uint64_t le_n(std::string_view b, std::size_t at, int n) {
  std::uint64_t v = 0;
  // Starts at the last byte, the most significant one, so 01 02 gives 0x0201, or 513.
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
  return v;
}

}  // namespace

std::uint16_t be16(std::string_view b, std::size_t at) { return static_cast<std::uint16_t>(be_n(b, at, 2)); }
std::uint32_t be24(std::string_view b, std::size_t at) { return static_cast<std::uint32_t>(be_n(b, at, 3)); }
std::uint32_t be32(std::string_view b, std::size_t at) { return static_cast<std::uint32_t>(be_n(b, at, 4)); }
std::uint64_t be64(std::string_view b, std::size_t at) { return be_n(b, at, 8); }
std::uint16_t le16(std::string_view b, std::size_t at) { return static_cast<std::uint16_t>(le_n(b, at, 2)); }
std::uint32_t le32(std::string_view b, std::size_t at) { return static_cast<std::uint32_t>(le_n(b, at, 4)); }
std::uint64_t le64(std::string_view b, std::size_t at) { return le_n(b, at, 8); }

std::optional<std::string_view> ByteCursor::take(std::uint64_t n) {
  // Compared at 64 bits before the narrowing casts, so an oversized length from a file is refused
  // rather than truncated. A refused take leaves the position where it was.
  if (n > remaining()) return std::nullopt;
  const std::string_view out = bytes_.substr(pos_, static_cast<std::size_t>(n));
  pos_ += static_cast<std::size_t>(n);
  return out;
}

std::optional<std::uint8_t> ByteCursor::u8() {
  const auto b = take(1);
  if (!b) return std::nullopt;
  return static_cast<std::uint8_t>((*b)[0]);
}

std::optional<std::uint16_t> ByteCursor::le16v() {
  const auto b = take(2);
  if (!b) return std::nullopt;
  return le16(*b, 0);
}

std::optional<std::uint32_t> ByteCursor::le32v() {
  const auto b = take(4);
  if (!b) return std::nullopt;
  return le32(*b, 0);
}

std::optional<std::uint64_t> ByteCursor::le64v() {
  const auto b = take(8);
  if (!b) return std::nullopt;
  return le64(*b, 0);
}

std::optional<std::uint32_t> ByteCursor::be32v() {
  const auto b = take(4);
  if (!b) return std::nullopt;
  return be32(*b, 0);
}

std::string_view ByteCursor::rest() {
  const std::string_view out = bytes_.substr(pos_);
  pos_ = bytes_.size();
  return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // A Latin-1 byte value is its own code point, so bytes from 0x80 up become two UTF-8 bytes and
  // the result may outgrow the reservation.
  for (char c : bytes) os::append_utf8(out, static_cast<std::uint8_t>(c));
  return out;
}

std::string utf16_to_utf8_bytes(std::string_view bytes, bool big_endian) {
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<std::uint8_t>(bytes[0]);
    const auto b1 = static_cast<std::uint8_t>(bytes[1]);
    // A byte order mark overrides the caller's choice and is removed, so it never reaches the
    // text.
    if (b0 == 0xFF && b1 == 0xFE) {
      big_endian = false;
      bytes.remove_prefix(2);
    } else if (b0 == 0xFE && b1 == 0xFF) {
      big_endian = true;
      bytes.remove_prefix(2);
    }
  }
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // An odd last byte forms no unit and is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(big_endian ? be16(bytes, i) : le16(bytes, i)));
  }
  return os::utf16_to_utf8(units);
}

std::string utf8_text(std::string_view bytes) { return os::sanitize_utf8(bytes); }

std::string utf8_or_latin1(std::string_view bytes) {
  return os::is_valid_utf8(bytes) ? std::string(bytes) : latin1_to_utf8(bytes);
}

Terminated split_terminated(std::string_view bytes, std::size_t width) {
  // Steps by whole units, so with width 2 the zeros in 41 00 00 00 match at offset 2, not at 1
  // where two zero bytes also meet.
  for (std::size_t i = 0; i + width <= bytes.size(); i += width) {
    bool zero = true;
    for (std::size_t k = 0; k < width; ++k) zero = zero && bytes[i + k] == '\0';
    if (zero) return {bytes.substr(0, i), bytes.substr(i + width), true};
  }
  return {bytes, {}, false};
}

std::optional<std::string> base64_decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // One character left over carries six bits, too few for a byte; two or three left over yield one
  // or two bytes.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return std::nullopt;
    // Old bits may shift out of the top, since at most the low 12 are still needed. For `TW`, 19
    // and 22 give 1238; shifted right by the 4 spare bits that is 77, `M`.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace velmot::media
