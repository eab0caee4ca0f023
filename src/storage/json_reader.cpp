/*
 * Walks the text once with a single cursor, pos_, that only moves forward and never passes the
 * end. Value readers skip white space, look at the next byte to choose or refuse, and then consume
 * the token. A mismatch throws, so no caller receives a half-read value. Skipping an unwanted
 * value goes through the same readers as reading one, which holds unknown fields to the same
 * grammar as known ones.
 */
#include "storage/json_reader.h"

#include <charconv>

#include "os/text.h"

namespace velmot::storage {

namespace {

// Deep nesting can only come from unknown fields; the limit keeps skipping them off the stack's edge.
constexpr int kMaxDepth = 256;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// ASCII that stands for itself inside a string.
bool is_plain(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
}

}  // namespace

std::string JsonReadError::text() const {
  return (field.empty() ? "" : field + ": ") + problem + " at byte " + std::to_string(offset);
}

// The field stays empty here, because the reader does not track which member it is in.
void JsonReader::fail(std::string problem, std::size_t at) const { throw JsonReadError{std::move(problem), at, {}}; }

void JsonReader::fail_here(std::string problem) { fail(std::move(problem), offset()); }

void JsonReader::fail_expected(const char* problem) {
  // peek gives '\0' both at the end and for a real NUL byte; at_end goes by position, so the two
  // get different messages.
  fail_here(at_end() ? "unexpected end of the document" : problem);
}

void JsonReader::skip_ws() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
    ++pos_;
  }
}

std::size_t JsonReader::offset() {
  skip_ws();
  return pos_;
}

char JsonReader::peek() {
  skip_ws();
  return pos_ < text_.size() ? text_[pos_] : '\0';
}

bool JsonReader::at_end() {
  skip_ws();
  return pos_ >= text_.size();
}

// White space before the next token is skipped even when the answer is false.
bool JsonReader::consume(char c) {
  if (peek() != c) return false;
  ++pos_;
  return true;
}

void JsonReader::expect(char c, const char* problem) {
  if (!consume(c)) fail_expected(problem);
}

void JsonReader::begin_document() {
  // Compared at the very start of the text, before at_end skips anything, since the mark is not
  // JSON white space.
  if (text_.substr(0, 3) == "\xEF\xBB\xBF") fail("byte-order mark", 0);
  if (at_end()) fail_here("empty document");
}

void JsonReader::end_document() {
  if (!at_end()) fail_here("unexpected text after the document");
}

// Needs pos_ on the word's first letter, where the caller's peek left it. What follows the word is
// not checked: in "truex" the x is refused by the next expect or by end_document.
void JsonReader::expect_literal(std::string_view word) {
  if (text_.substr(pos_, word.size()) != word) fail("invalid literal", pos_);
  pos_ += word.size();
}

bool JsonReader::read_null() {
  // An 'n' commits to null, so "nul" throws instead of returning false.
  if (peek() != 'n') return false;
  expect_literal("null");
  return true;
}

bool JsonReader::read_bool() {
  const char c = peek();
  if (c == 't') {
    expect_literal("true");
    return true;
  }
  if (c == 'f') {
    expect_literal("false");
    return false;
  }
  fail_expected("expected true or false");
}

std::uint32_t JsonReader::read_hex4() {
  // The subtraction cannot wrap, as pos_ is at most the size.
  if (text_.size() - pos_ < 4) fail("truncated \\u escape", pos_);
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, value, 16);
  // from_chars stops quietly at the first byte that is not a hex digit, so "12g4" is caught only
  // by comparing the end. It accepts no sign or 0x prefix here.
  if (ec != std::errc{} || end != text_.data() + pos_ + 4) fail("invalid \\u escape", pos_);
  pos_ += 4;
  return value;
}

std::string JsonReader::read_string() {
  if (peek() != '"') fail_expected("expected a string");
  // Remembers the opening quote, which is where an unterminated string is reported.
  const std::size_t start = pos_++;
  std::string out;
  while (true) {
    if (pos_ >= text_.size()) fail("unterminated string", start);
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return out;
    }
    if (c < 0x20) fail("control character in a string", pos_);
    if (c >= 0x80) {
      const std::size_t at = pos_;
      if (!os::step_valid_utf8(text_, pos_)) fail("invalid UTF-8 in a string", at);
      out.append(text_.substr(at, pos_ - at));
      continue;
    }
    if (c != '\\') {
      // Quotes, control characters, non-ASCII bytes and backslashes are handled separately, so the
      // run holds at least one byte and the outer loop always advances.
      const std::size_t run = pos_;
      while (pos_ < text_.size() && is_plain(text_[pos_])) ++pos_;
      out.append(text_.substr(run, pos_ - run));
      continue;
    }
    const std::size_t escape_at = pos_;
    if (++pos_ >= text_.size()) fail("unterminated string", start);
    const char e = text_[pos_++];
    switch (e) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        char32_t cp = read_hex4();
        // A low half is valid only straight after a high half, and that case consumes it below.
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail("unpaired surrogate in a \\u escape", escape_at);
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (text_.substr(pos_, 2) != "\\u") fail("unpaired surrogate in a \\u escape", escape_at);
          pos_ += 2;
          const char32_t low = read_hex4();
          if (low < 0xDC00 || low > 0xDFFF) fail("unpaired surrogate in a \\u escape", escape_at);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        os::append_utf8(out, cp);
        break;
      }
      default: fail("invalid escape in a string", escape_at);
    }
  }
}

JsonReader::NumberToken JsonReader::scan_number() {
  NumberToken t{offset(), false, true, {}};
  if (pos_ < text_.size() && text_[pos_] == '-') {
    t.negative = true;
    ++pos_;
  }
  const std::size_t digits_start = pos_;
  if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail("invalid number", t.start);
  // A leading zero ends the integer part: "012" scans as 0, and the 1 left behind fails the
  // caller's next check for a separator or the end.
  if (text_[pos_] == '0') {
    ++pos_;
  } else {
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  t.digits = text_.substr(digits_start, pos_ - digits_start);
  if (pos_ < text_.size() && text_[pos_] == '.') {
    // The spelling decides, not the value: 1.0 and 1e3 both count as non-integers.
    t.integer = false;
    ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail("invalid number", t.start);
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    t.integer = false;
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= text_.size() || !is_digit(text_[pos_])) fail("invalid number", t.start);
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
  }
  return t;
}

std::uint64_t JsonReader::read_uint(std::uint64_t max) {
  const char c = peek();
  // A minus sign is let through so that -5 is reported as a negative number; -0 is refused the
  // same way.
  if (c != '-' && !is_digit(c)) fail_expected("expected an unsigned integer");
  const NumberToken t = scan_number();
  if (t.negative) fail("negative number", t.start);
  if (!t.integer) fail("number is not an integer", t.start);
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(t.digits.data(), t.digits.data() + t.digits.size(), value);
  // The digits are already checked, so an error here means overflow of 64 bits. The value is then
  // unusable, and the error must be tested before comparing with max.
  if (ec != std::errc{} || value > max) fail("number too large", t.start);
  return value;
}

void JsonReader::skip_value() { skip_value_at_depth(0); }

std::optional<std::string_view> JsonReader::skip_value_keeping_unsigned_integer() {
  const char c = peek();
  if (c != '-' && !is_digit(c)) {
    skip_value();
    return std::nullopt;
  }
  const NumberToken t = scan_number();
  // The number has been consumed even when nothing is returned, so the caller can go on to the
  // next member.
  if (t.negative || !t.integer) return std::nullopt;
  // A view into the reader's text, valid only as long as that text; staying unconverted is what
  // allows digits beyond 64 bits.
  return t.digits;
}

void JsonReader::skip_value_at_depth(int depth) {
  // The outermost value has depth 0 and scalars count too: 256 nested empty arrays pass, but a
  // number inside the innermost would be at depth 256 and fails.
  if (depth >= kMaxDepth) fail_here("nesting too deep");
  switch (peek()) {
    case '{': read_object([&](std::string) { skip_value_at_depth(depth + 1); }); return;
    case '[':
      ++pos_;
      // Only an empty array may close here. After a comma a value is required, so "[1,]" fails on
      // the bracket as an unexpected character.
      if (consume(']')) return;
      do {
        skip_value_at_depth(depth + 1);
      } while (consume(','));
      expect(']', "expected ',' or ']'");
      return;
    // The string is decoded although nobody wants it, so bad escapes and invalid UTF-8 still fail.
    case '"': (void)read_string(); return;
    case 't':
    case 'f': (void)read_bool(); return;
    case 'n': (void)read_null(); return;
    default:
      if (peek() == '-' || is_digit(peek())) {
        (void)scan_number();
        return;
      }
      fail_expected("unexpected character");
  }
}

}  // namespace velmot::storage
