// RFC 5545 content lines and components. The parser unfolds the text, reads every content line
// into a property (name, parameters, value) and nests the components between BEGIN and END.
// Names of properties, parameters and components are upper-cased; values and parameter values
// stay as written (parameter values without their quotes). Escapes in TEXT values are resolved
// only on request (`unescape_text`), because the value type decides whether they apply.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"

namespace velmot::calendar::ical {

struct IcalParameter {
  std::string_view name;
  std::vector<std::string_view> values;  // one or more; a quoted value without its quotes
};

struct IcalProperty {
  std::string_view name;
  std::vector<IcalParameter> parameters;
  std::string_view value;
  int line = 0;  // physical line on which the content line starts, from 1

  // The first value of the named parameter (upper-case name), or nullptr.
  const std::string_view* parameter(std::string_view name) const;
};

struct IcalComponent {
  std::string_view name;  // VCALENDAR, VEVENT, VTIMEZONE, ...
  std::vector<IcalProperty> properties;
  std::vector<IcalComponent> components;
  int line = 0;

  // The first property of that (upper-case) name, or nullptr.
  const IcalProperty* property(std::string_view name) const;
};

// The parsed text. Every view points into `unfolded`, which the document owns and never moves.
struct IcalDocument {
  std::unique_ptr<std::string> unfolded;
  std::vector<IcalComponent> components;  // the top-level components, in document order
};

// Limits that keep hostile input bounded (the input size bounds everything else).
inline constexpr int kMaxComponentDepth = 32;

// Fails with a description that ends in the line number, such as
// "END:VEVENT without BEGIN (line 12)".
Result<IcalDocument> parse_ical(std::string_view text);
// The same, unfolding the text inside the string it is given, for a caller that holds a copy
// of its own already.
Result<IcalDocument> parse_ical_in_place(std::string text);

// Resolves the TEXT escapes \\ \; \, \N and \n; a backslash before anything else is kept.
std::string unescape_text(std::string_view value);

}  // namespace velmot::calendar::ical
