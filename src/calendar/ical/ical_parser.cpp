#include "calendar/ical/ical_parser.h"

#include <cstring>
#include <utility>

namespace velmot::calendar::ical {
namespace {

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Writes only a letter that changes, so a name already in capitals leaves its page untouched.
void make_upper(char& c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

Error parse_error(std::string_view what, int line) {
  return make_error(std::string(what) + " (line " + std::to_string(line) + ")");
}

// A parameter value has no escapes, but a TZID may refer to a zone with the escapes of the
// zone's own TZID, a TEXT value ("TZID=Office\; Singapore"): a backslash before a ';' keeps the
// ';' in an unquoted value.
bool escaped_semicolon(const char* p, const char* end) { return *p == '\\' && end - p > 1 && p[1] == ';'; }

// The end of the parameter value at `p`: after its closing quote, or at the first ',', ';' or
// ':'. Only for text the reader has checked.
const char* checked_value_end(const char* p, const char* end) {
  if (p != end && *p == '"') return static_cast<const char*>(std::memchr(p + 1, '"', end - p - 1)) + 1;
  while (p != end && *p != ',' && *p != ';' && *p != ':') p += escaped_semicolon(p, end) ? 2 : 1;
  return p;
}

std::string_view unquoted(const char* begin, const char* end) {
  if (begin != end && *begin == '"') return std::string_view(begin + 1, static_cast<std::size_t>(end - begin - 2));
  return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// Reads one unfolded content line that lives in the buffer being read; names are upper-cased in
// place so the views need no copies.
class ContentLineReader {
 public:
  ContentLineReader(char* begin, char* end, int line) : p_(begin), end_(end), line_(line) {}

  Result<IcalProperty> read() {
    IcalProperty property;
    property.line = line_;
    property.name = read_name();
    if (property.name.empty()) return parse_error("invalid property name", line_);
    char* const parameters = p_;
    while (p_ != end_ && *p_ == ';') {
      ++p_;
      if (read_name().empty()) return parse_error("invalid parameter name", line_);
      if (p_ == end_ || *p_ != '=') return parse_error("expected '=' after parameter name", line_);
      ++p_;
      for (;;) {
        Status value = read_parameter_value();
        if (!value) return value.error();
        if (p_ == end_ || *p_ != ',') break;
        ++p_;
      }
    }
    if (p_ == end_ || *p_ != ':') return parse_error("expected ':' after property name", line_);
    property.parameters = IcalParameters(std::string_view(parameters, static_cast<std::size_t>(p_ - parameters)));
    ++p_;
    property.value = std::string_view(p_, static_cast<std::size_t>(end_ - p_));
    return property;
  }

 private:
  std::string_view read_name() {
    char* start = p_;
    while (p_ != end_ && is_name_char(*p_)) {
      make_upper(*p_);
      ++p_;
    }
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
  }

  Status read_parameter_value() {
    if (p_ != end_ && *p_ == '"') {
      ++p_;
      while (p_ != end_ && *p_ != '"') ++p_;
      if (p_ == end_) return parse_error("unterminated quoted parameter value", line_);
      ++p_;
      return {};
    }
    while (p_ != end_ && *p_ != ';' && *p_ != ':' && *p_ != ',' && *p_ != '"')
      p_ += escaped_semicolon(p_, end_) ? 2 : 1;
    if (p_ != end_ && *p_ == '"') return parse_error("quotation mark inside a parameter value", line_);
    return {};
  }

  char* p_;
  char* end_;
  int line_;
};

// Whether a line is text: UTF-8 without NUL. Control characters are left to the readers of the
// values, which treat them as any other character they do not expect.
bool is_text(const char* begin, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(begin);
  const auto* const stop = reinterpret_cast<const unsigned char*>(end);
  while (p != stop) {
    const unsigned char c = *p;
    if (c == 0) return false;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // The lead byte gives the length; overlong forms, surrogates and values past U+10FFFF
    // are no UTF-8.
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (stop - p < length || p[1] < low || p[1] > high) return false;
    for (int i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

// The name at the start of a line that could not be read, when what follows it shows it is one
// ("DTSTART;TZID=\"Europe/Berlin:..."), else empty. The reader upper-cased it already.
std::string_view name_of_unreadable(const char* begin, const char* end) {
  const char* p = begin;
  while (p != end && is_name_char(*p)) ++p;
  if (p == begin || p == end || (*p != ';' && *p != ':')) return {};
  return std::string_view(begin, static_cast<std::size_t>(p - begin));
}

// Checks the nesting of the components and hands every line on to the visitor.
class ComponentReader {
 public:
  explicit ComponentReader(IcalVisitor& visitor) : visitor_(visitor) {}

  // A line that cannot be read is passed over as if it were absent, whatever it holds; a line
  // the visitor reads must be text.
  Status add_line(char* begin, char* end, int line) {
    if (begin == end) return {};
    Result<IcalProperty> read = ContentLineReader(begin, end, line).read();
    if (!read) {
      visitor_.skipped_line(name_of_unreadable(begin, end));
      return {};
    }
    const IcalProperty& property = *read;
    if (property.name == "BEGIN") return begin_component(property, line);
    if (property.name == "END") return end_component(property, line);
    if (depth_ == 0) return parse_error("content line outside of a component", line);
    if (!visitor_.wants(property.name)) return {};
    if (!is_text(begin, end)) return parse_error("bytes that are not text", line);
    visitor_.property(property);
    return {};
  }

  // Whether a folded line may go unread past its first piece [begin, end): when that piece holds
  // its name and parameters whole (so they are checked), it is a property of an open component,
  // and the visitor does not want it. Its value is text, which needs no check.
  bool can_pass_over(char* begin, char* end, int line) {
    if (depth_ == 0) return false;
    Result<IcalProperty> head = ContentLineReader(begin, end, line).read();
    if (!head || head->name == "BEGIN" || head->name == "END") return false;
    return !visitor_.wants(head->name);
  }

  Status finish(int last_line) {
    if (depth_ != 0) {
      const Open& innermost = open_[depth_ - 1];
      return parse_error("BEGIN:" + std::string(innermost.name) + " without END", innermost.line);
    }
    if (!any_) return parse_error("no BEGIN:VCALENDAR found", last_line);
    return {};
  }

 private:
  struct Open {
    std::string_view name;
    int line = 0;
  };

  // The component name of a BEGIN or END line, upper-cased in place; blanks that some writers
  // leave after it do not count.
  static std::string_view component_name(const IcalProperty& property) {
    std::string_view name = property.value;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    char* p = const_cast<char*>(name.data());
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (!is_name_char(p[i])) return {};
      make_upper(p[i]);
    }
    return name;
  }

  Status begin_component(const IcalProperty& property, int line) {
    const std::string_view name = component_name(property);
    if (name.empty()) return parse_error("BEGIN without a valid component name", line);
    if (depth_ == 0 && name != "VCALENDAR") return parse_error("expected BEGIN:VCALENDAR", line);
    if (depth_ >= kMaxComponentDepth) return parse_error("components nested too deeply", line);
    open_[depth_++] = {name, line};
    visitor_.begin_component(name, line);
    return {};
  }

  Status end_component(const IcalProperty& property, int line) {
    const std::string_view name = component_name(property);
    if (depth_ == 0) return parse_error("END:" + std::string(property.value) + " without BEGIN", line);
    if (name != open_[depth_ - 1].name) {
      return parse_error(
          "END:" + std::string(property.value) + " does not close BEGIN:" + std::string(open_[depth_ - 1].name), line);
    }
    if (--depth_ == 0) any_ = true;
    visitor_.end_component();
    return {};
  }

  IcalVisitor& visitor_;
  Open open_[kMaxComponentDepth];
  int depth_ = 0;
  bool any_ = false;  // a top-level component was closed
};

// Keeps everything it is told, as a tree.
class TreeBuilder final : public IcalVisitor {
 public:
  explicit TreeBuilder(IcalDocument& doc) : doc_(doc) {}

  void begin_component(std::string_view name, int line) override {
    IcalComponent component;
    component.name = name;
    component.line = line;
    open_.push_back(std::move(component));
  }
  void property(const IcalProperty& property) override { open_.back().properties.push_back(property); }
  void skipped_line(std::string_view) override { ++doc_.skipped_lines; }
  void end_component() override {
    IcalComponent done = std::move(open_.back());
    open_.pop_back();
    (open_.empty() ? doc_.components : open_.back().components).push_back(std::move(done));
  }

 private:
  IcalDocument& doc_;
  std::vector<IcalComponent> open_;
};

}  // namespace

IcalParameterValues::iterator::iterator(const char* at, const char* end) : end_(end) {
  if (at == nullptr) return;
  at_ = at;
  next_ = checked_value_end(at, end);
  value_ = unquoted(at, next_);
}

IcalParameterValues::iterator& IcalParameterValues::iterator::operator++() {
  if (next_ != end_ && *next_ == ',') {
    *this = iterator(next_ + 1, end_);
  } else {
    at_ = nullptr;
  }
  return *this;
}

std::vector<std::string_view> IcalParameterValues::to_vector() const {
  std::vector<std::string_view> out;
  for (const std::string_view value : *this) out.push_back(value);
  return out;
}

IcalParameters::iterator::iterator(const char* at, const char* end) : end_(end) {
  if (at == nullptr || at == end) return;
  at_ = at;
  const char* name = at + 1;
  const char* sign = static_cast<const char*>(std::memchr(name, '=', static_cast<std::size_t>(end - name)));
  parameter_.name = std::string_view(name, static_cast<std::size_t>(sign - name));
  const char* values = sign + 1;
  next_ = values;
  for (;;) {
    next_ = checked_value_end(next_, end);
    if (next_ == end || *next_ != ',') break;
    ++next_;
  }
  parameter_.values = IcalParameterValues(std::string_view(values, static_cast<std::size_t>(next_ - values)));
}

IcalParameters::iterator& IcalParameters::iterator::operator++() {
  *this = iterator(next_, end_);
  return *this;
}

std::size_t IcalParameters::size() const {
  std::size_t n = 0;
  for (auto it = begin(); it != end(); ++it) ++n;
  return n;
}

std::optional<std::string_view> IcalProperty::parameter(std::string_view wanted) const {
  for (const IcalParameter& p : parameters) {
    if (p.name == wanted) return p.values.front();
  }
  return std::nullopt;
}

const IcalProperty* IcalComponent::property(std::string_view wanted) const {
  for (const IcalProperty& p : properties) {
    if (p.name == wanted) return &p;
  }
  return nullptr;
}

// A folded line is unfolded inside its own bytes: each continuation is moved to where the line
// so far ends, which is never after where it stood, and no other line moves.
Status read_ical(std::span<char> text, IcalVisitor& visitor) {
  char* const data = text.data();
  const std::size_t size = text.size();
  ComponentReader reader(visitor);

  std::size_t logical_begin = 0;
  std::size_t logical_end = 0;  // the end of the line's unfolded text so far
  int logical_line = 0;
  bool have_logical = false;
  bool folded = false;
  bool passed_over = false;  // folded and not wanted: continuations stay where they are
  int line = 0;
  std::size_t pos = 0;
  auto add_logical = [&]() -> Status {
    if (passed_over) return {};
    return reader.add_line(data + logical_begin, data + logical_end, logical_line);
  };
  while (pos < size) {
    ++line;
    const char* nl = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
    std::size_t end = nl ? static_cast<std::size_t>(nl - data) : size;
    const std::size_t next = nl ? end + 1 : end;
    if (end > pos && data[end - 1] == '\r') --end;
    const std::size_t begin = pos;
    pos = next;
    // A continuation with no line before it starts a line of its own, which cannot be read.
    if (end > begin && (data[begin] == ' ' || data[begin] == '\t') && have_logical) {
      if (!folded) {
        folded = true;
        passed_over = reader.can_pass_over(data + logical_begin, data + logical_end, logical_line);
      }
      if (!passed_over) {
        std::memmove(data + logical_end, data + begin + 1, end - begin - 1);
        logical_end += end - begin - 1;
      }
      continue;
    }
    if (have_logical) {
      Status added = add_logical();
      if (!added) return added.error();
    }
    logical_begin = begin;
    logical_end = end;
    logical_line = line;
    have_logical = true;
    folded = false;
    passed_over = false;
  }
  if (have_logical) {
    Status added = add_logical();
    if (!added) return added.error();
  }
  return reader.finish(line == 0 ? 1 : line);
}

Result<IcalDocument> parse_ical_in_place(std::string text) {
  IcalDocument doc;
  doc.unfolded = std::make_unique<std::string>(std::move(text));
  TreeBuilder builder(doc);
  Status read = read_ical(std::span<char>(doc.unfolded->data(), doc.unfolded->size()), builder);
  if (!read) return read.error();
  return doc;
}

Result<IcalDocument> parse_ical(std::string_view text) { return parse_ical_in_place(std::string(text)); }

std::string unescape_text(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      const char n = value[i + 1];
      if (n == '\\' || n == ';' || n == ',') {
        out += n;
        ++i;
        continue;
      }
      if (n == 'n' || n == 'N') {
        out += '\n';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace velmot::calendar::ical
