// A strict reader of JSON text (RFC 8259) for the state documents: it reads values in place,
// one token at a time, and reports the first problem with the byte offset where it was found.
// Problems are thrown as JsonReadError inside the storage library only; the public decoding
// functions turn them into Error values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmot::storage {

struct JsonReadError {
  std::string problem;
  std::size_t offset = 0;
  std::string field;  // the field whose value holds the problem, when known

  // "{field}: {problem} at byte {offset}", or without the field
  std::string text() const;
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  [[noreturn]] void fail(std::string problem, std::size_t at) const;
  [[noreturn]] void fail_here(std::string problem);
  // Fails at the next token with `problem`, or with "unexpected end of the document" there.
  [[noreturn]] void fail_expected(const char* problem);

  // Offset of the next token, after white space.
  std::size_t offset();
  // The next token's first byte, or '\0' at the end of the text.
  char peek();
  bool at_end();

  // Refuses an empty text and a byte-order mark; call once before the value.
  void begin_document();
  // Only white space may follow the value.
  void end_document();

  // Each reader fails when the next value is not of its type.
  std::string read_string();
  bool read_bool();
  // A non-negative integer written without fraction or exponent, at most `max`.
  std::uint64_t read_uint(std::uint64_t max);
  // Consumes a null and returns true, or leaves any other value in place.
  bool read_null();
  // Checks and skips any value.
  void skip_value();
  // The same, returning the digits of a value that is a non-negative integer without fraction
  // or exponent, whatever its size.
  std::optional<std::string_view> skip_value_keeping_unsigned_integer();

  // Reads an object, calling on_member(std::string key) for each member with the reader placed
  // at its value; on_member must consume the value.
  template <class OnMember>
  void read_object(OnMember&& on_member) {
    expect('{', "expected an object");
    if (consume('}')) return;
    do {
      if (peek() != '"') fail_expected("expected a field name");
      std::string key = read_string();
      expect(':', "expected ':'");
      on_member(std::move(key));
    } while (consume(','));
    expect('}', "expected ',' or '}'");
  }

 private:
  void skip_ws();
  bool consume(char c);
  void expect(char c, const char* problem);
  void expect_literal(std::string_view word);
  // The extent of a number token at pos_, checked against the JSON grammar.
  struct NumberToken {
    std::size_t start;
    bool negative;
    bool integer;             // no fraction and no exponent
    std::string_view digits;  // the integer part without sign
  };
  NumberToken scan_number();
  std::uint32_t read_hex4();
  void skip_value_at_depth(int depth);

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace velmot::storage
