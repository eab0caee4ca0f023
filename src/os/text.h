// Unicode text helpers: UTF-8 is the system's text; UTF-16 exists only at Windows calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmot::os {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point at `pos` and advances it; an invalid, overlong, surrogate or truncated
// sequence yields U+FFFD and advances by the longest valid prefix (at least one byte).
char32_t decode_utf8(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

// Advances `pos` past the sequence at `pos` as decode_utf8 does; false when that sequence is not
// well-formed (a U+FFFD written in the text itself is well-formed).
bool step_valid_utf8(std::string_view text, std::size_t& pos);
bool is_valid_utf8(std::string_view text);
// Replaces every invalid sequence with U+FFFD.
std::string sanitize_utf8(std::string_view text);

// Unpaired surrogates and invalid bytes become U+FFFD in both directions.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
bool is_valid_utf16(std::u16string_view text);

// Unicode White_Space: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t cp);
// Removes White_Space from both ends; the input must be UTF-8 (invalid bytes are kept as they are).
std::string_view trim_white_space(std::string_view text);

// ASCII-only case folding, as file names and protocol tokens need.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace velmot::os
