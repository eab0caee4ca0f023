/*
 * Writes SHA-256 digests as lowercase hexadecimal text and recognises digest text in either case.
 */
#include "os/os.h"

namespace velmot::os {

void append_sha256_hex(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  char digits[64];
  char* d = digits;
  // The high nibble goes first, so 0x3f becomes "3f"; 32 bytes fill the 64 digits exactly.
  for (std::uint8_t b : sha256(bytes)) {
    *d++ = kHex[b >> 4];
    *d++ = kHex[b & 15];
  }
  out.append(digits, sizeof digits);
}

std::string sha256_hex(std::string_view bytes) {
  std::string out;
  out.reserve(64);
  append_sha256_hex(out, bytes);
  return out;
}

bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

}  // namespace velmot::os
