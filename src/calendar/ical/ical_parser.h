// RFC 5545 content lines and components. The parser unfolds the text, reads every content line
// into a property (name, parameters, value) and nests the components between BEGIN and END.
// Names of properties, parameters and components are upper-cased; values and parameter values
// stay as written (parameter values without their quotes). Escapes in TEXT values are resolved
// only on request (`unescape_text`), because the value type decides whether they apply.
//
// `read_ical` hands each component and property to a visitor as it reads them, so a caller keeps
// only what it uses; `parse_ical` keeps everything, as a tree. The text is read where it lies:
// a folded line is unfolded inside its own bytes, and only when its text is wanted, and nothing
// else is written but the lower-case letters of names, so a text mapped copy-on-write stays
// shared with the file's cache wherever no line needs changing.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"

namespace velmot::calendar::ical {

// The comma-separated values of one parameter, each without its quotes, read from the text when
// iterated (the parser checked that text already).
class IcalParameterValues {
 public:
  class iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const char* at, const char* end);
    std::string_view operator*() const { return value_; }
    iterator& operator++();
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const char* at_ = nullptr;  // where value_ was read, or nullptr at the end
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    std::string_view value_;
  };

  IcalParameterValues() = default;
  explicit IcalParameterValues(std::string_view text) : text_(text) {}
  iterator begin() const { return iterator(text_.data(), text_.data() + text_.size()); }
  iterator end() const { return {}; }
  std::string_view front() const { return *begin(); }
  std::vector<std::string_view> to_vector() const;
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;  // as written: a,"b;c",d
};

struct IcalParameter {
  std::string_view name;
  IcalParameterValues values;  // one or more
};

// The parameters of a content line, read from its text when iterated.
class IcalParameters {
 public:
  class iterator {
   public:
    using value_type = IcalParameter;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const char* at, const char* end);
    const IcalParameter& operator*() const { return parameter_; }
    const IcalParameter* operator->() const { return &parameter_; }
    iterator& operator++();
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const char* at_ = nullptr;  // the ';' before parameter_, or nullptr at the end
    const char* next_ = nullptr;
    const char* end_ = nullptr;
    IcalParameter parameter_;
  };

  IcalParameters() = default;
  explicit IcalParameters(std::string_view text) : text_(text) {}
  iterator begin() const { return iterator(text_.data(), text_.data() + text_.size()); }
  iterator end() const { return {}; }
  bool empty() const { return text_.empty(); }
  std::size_t size() const;
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;  // as written after the name: ;A=1;B="x",y
};

struct IcalProperty {
  std::string_view name;
  IcalParameters parameters;
  std::string_view value;
  int line = 0;  // physical line on which the content line starts, from 1

  // The first value of the named parameter (upper-case name).
  std::optional<std::string_view> parameter(std::string_view name) const;
};

struct IcalComponent {
  std::string_view name;  // VCALENDAR, VEVENT, VTIMEZONE, ...
  std::vector<IcalProperty> properties;
  std::vector<IcalComponent> components;
  int line = 0;

  // The first property of that (upper-case) name, or nullptr.
  const IcalProperty* property(std::string_view name) const;
};

// The parsed text. Every view points into `unfolded` (the text with each folded line unfolded
// inside its own bytes), which the document owns and never moves.
struct IcalDocument {
  std::unique_ptr<std::string> unfolded;
  std::vector<IcalComponent> components;  // the top-level components, in document order
  std::size_t skipped_lines = 0;          // content lines that could not be read
};

// Limits that keep hostile input bounded (the input size bounds everything else).
inline constexpr int kMaxComponentDepth = 32;

// What `read_ical` finds, in document order. Every view points into the text being read.
class IcalVisitor {
 public:
  // Whether the visitor reads a property of that name, in the innermost open component: a folded
  // line that is not wanted is checked without being unfolded, and not handed on.
  virtual bool wants(std::string_view) const { return true; }
  virtual void begin_component(std::string_view name, int line) = 0;
  // A property of the innermost open component.
  virtual void property(const IcalProperty& property) = 0;
  virtual void end_component() = 0;
  // A content line that could not be read (a name without ':', an unbalanced quote, a bad
  // parameter) was passed over; it counts as absent. `name` is its name where that much could
  // be read, else empty.
  virtual void skipped_line(std::string_view /*name*/) {}

 protected:
  ~IcalVisitor() = default;
};

// Checks every line of `text`, unfolding in place the lines it hands on and telling `visitor`
// what it reads. A content line that cannot be read is skipped, whatever bytes it holds. Fails,
// with a description that ends in the line number such as "END:VEVENT without BEGIN (line 12)",
// when the components do not nest (no VCALENDAR, a BEGIN or END that does not pair, a component
// after the calendar, a property outside any component) and when a line the visitor wants holds
// bytes that are not text (NUL, or bytes that are not UTF-8); the visitor may have been told of
// lines before.
Status read_ical(std::span<char> text, IcalVisitor& visitor);

// The whole tree; fails as `read_ical` does.
Result<IcalDocument> parse_ical(std::string_view text);
// The same, unfolding the text inside the string it is given, for a caller that holds a copy
// of its own already.
Result<IcalDocument> parse_ical_in_place(std::string text);

// Resolves the TEXT escapes \\ \; \, \N and \n; a backslash before anything else is kept.
std::string unescape_text(std::string_view value);

}  // namespace velmot::calendar::ical
