/*
 * Reads, checks, repairs and converts Unicode text. The UTF-8 checks, the conversion to UTF-16 and
 * the trimming all walk their input with decode_utf8, which moves a position held by the caller
 * forward by at least one byte, so those loops end. Sanitizing and the conversion from UTF-16
 * write through append_utf8, which swaps values that cannot be encoded for U+FFFD. No state is
 * kept between calls.
 */
#include "os/text.h"

namespace velmot::os {

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

// `pos` must be less than text.size(): the first byte is read without a bounds check, and the
// callers here test this before each call.
char32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = at(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t need;
  char32_t cp;
  char32_t min;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; lead bytes
  // above 0xF4 would pass U+10FFFF. Both fall to the last branch, which consumes one byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacementChar;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 0; k < need; ++k, ++i) {
    if (i >= text.size() || !is_continuation(at(i))) {
      pos = i;  // the maximal valid prefix is one replacement
      return kReplacementChar;
    }
    const char32_t next = (cp << 6) | (at(i) & 0x3F);
    // Reject overlong forms, surrogates and values past U+10FFFF as soon as the second byte
    // shows them, so that byte starts the next sequence.
    if (k == 0) {
      // Filling the bits still to come with zeros and then with ones gives the range this prefix
      // can reach. For ED A0, next is 0x360 and the range is 0xD800 to 0xD83F, all surrogates, so
      // only ED is consumed and A0 is decoded afresh.
      const char32_t lowest_possible = next << (6 * (need - 1));
      const char32_t highest_possible = lowest_possible | ((1u << (6 * (need - 1))) - 1);
      if (highest_possible < min || lowest_possible > 0x10FFFF ||
          (lowest_possible >= 0xD800 && highest_possible <= 0xDFFF)) {
        pos = i;
        return kReplacementChar;
      }
    }
    cp = next;
  }
  pos = i;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  // Replacing here keeps the output well-formed whatever value the caller passes.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The decoder returns U+FFFD both for an error and for a U+FFFD really present in the text, so the
// consumed bytes are compared with its encoding EF BF BD to tell them apart.
bool step_valid_utf8(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  return decode_utf8(text, pos) != kReplacementChar || text.substr(start, pos - start) == "\xEF\xBF\xBD";
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!step_valid_utf8(text, pos)) return false;
  }
  return true;
}

std::string sanitize_utf8(std::string_view text) {
  std::string out;
  // Only a first guess: one invalid byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) append_utf8(out, decode_utf8(text, pos));
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = decode_utf8(text, pos);
    if (cp >= 0x10000) {
      // For U+1F600 the offset is 0xF600: its upper bits 0x3D give 0xD83D and its lower ten bits
      // 0x200 give 0xDE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    // The length test comes before text[i + 1] is read, so a high surrogate at the very end counts
    // as unpaired.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      append_utf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
  }
  return out;
}

bool is_valid_utf16(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      // Skips the low surrogate just checked; otherwise the next round would reject it as
      // unpaired.
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(decode_utf8(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    // A sequence has at most four bytes, so the step back stops after three continuation bytes,
    // and it never passes `begin`.
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    std::size_t next = start;
    const char32_t cp = decode_utf8(text, next);
    // Decoding must end exactly at `end`; if it stops earlier, the tail holds stray bytes, which
    // are kept and end the trimming.
    if (next != end || !is_white_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Bytes of multi-byte UTF-8 sequences lie outside A to Z, so they pass unchanged and the text
  // stays valid.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace velmot::os
