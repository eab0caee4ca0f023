/*
 * Reads iCalendar date texts into DateValues. parse_date_text() does the reading, by fixed
 * positions and the exact length; the functions for properties take TZID and VALUE from the
 * parameters and call it for the single value or for each item of a list. Text that does not fit
 * gives an error that quotes its beginning.
 */
#include "calendar/ical/ical_date.h"

#include <optional>
#include <string>

namespace velmot::calendar::ical {
namespace {

// Takes digits alone, no sign or blank, and leaves `out` as it was on failure. Callers ask for at
// most four digits, so the sum cannot overflow.
bool read_digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  out = value;
  return true;
}

Error invalid(std::string_view text) {
  return make_error("invalid date or date-time value \"" + std::string(text.substr(0, 40)) + "\"");
}

// `wanted` must be in upper case, as only the parameter's letters are raised: "date" matches
// "DATE".
bool value_is(const IcalProperty& property, std::string_view wanted) {
  const std::optional<std::string_view> value = property.parameter("VALUE");
  if (!value || value->size() != wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    char c = (*value)[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != wanted[i]) return false;
  }
  return true;
}

// TZID has one value, so its commas are its own: Outlook writes "TZID=Canberra, Melbourne,
// Sydney" unquoted.
std::string_view tzid_of(const IcalProperty& property) {
  for (const IcalParameter& p : property.parameters) {
    if (p.name != "TZID") continue;
    const std::string_view text = p.values.text();
    // True when the second quote is the last character, as in "Canberra, Sydney" within one pair
    // of quotes. A text such as "A","B" fails this and is kept whole, quotes included.
    const bool one_quoted = text.size() >= 2 && text.front() == '"' && text.find('"', 1) == text.size() - 1;
    return one_quoted ? p.values.front() : text;
  }
  return {};
}

}  // namespace

Result<DateValue> parse_date_text(std::string_view text, std::string_view tzid, bool date_only) {
  DateValue out;
  if (!read_digits(text, 0, 4, out.wall.date.year) || !read_digits(text, 4, 2, out.wall.date.month) ||
      !read_digits(text, 6, 2, out.wall.date.day) || !is_valid(out.wall.date)) {
    return invalid(text);
  }
  if (text.size() == 8) {
    out.kind = DateValue::Kind::date;
    return out;
  }
  // The date took eight characters and a length of exactly eight has returned, so text[8] exists.
  if (date_only || text[8] != 'T' || !read_digits(text, 9, 2, out.wall.hour) ||
      !read_digits(text, 11, 2, out.wall.minute) || !read_digits(text, 13, 2, out.wall.second) || !is_valid(out.wall)) {
    return invalid(text);
  }
  // Fifteen characters have been read by now. A sixteenth must be 'Z', and anything else or longer
  // is refused.
  if (text.size() == 16 && text[15] == 'Z') {
    out.kind = DateValue::Kind::utc;
  } else if (text.size() != 15) {
    return invalid(text);
  } else if (!tzid.empty()) {
    out.kind = DateValue::Kind::zoned;
    out.tzid = std::string(tzid);
  } else {
    out.kind = DateValue::Kind::floating;
  }
  return out;
}

Result<DateValue> date_value_of(const IcalProperty& property) {
  return parse_date_text(property.value, tzid_of(property), value_is(property, "DATE"));
}

Status for_each_listed_date(const IcalProperty& property, const std::function<void(const DateValue&)>& each) {
  const bool date_only = value_is(property, "DATE");
  const bool period = value_is(property, "PERIOD");
  const std::string_view tzid = tzid_of(property);
  std::string_view rest = property.value;
  while (!rest.empty()) {
    // An empty value calls `each` not at all, and a comma at the very end is accepted because
    // nothing is left to read. An empty item before another comma is refused.
    const std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // "20240101T090000Z/PT1H" is cut to "20240101T090000Z"; without VALUE=PERIOD the slash stays
    // and the item is refused.
    if (period) item = item.substr(0, item.find('/'));
    Result<DateValue> value = parse_date_text(item, tzid, date_only);
    if (!value) return value.error();
    each(*value);
  }
  return {};
}

// A failure drops the values already collected, so the caller gets the full list or an error.
Result<std::vector<DateValue>> date_list_of(const IcalProperty& property) {
  std::vector<DateValue> out;
  Status read = for_each_listed_date(property, [&out](const DateValue& value) { out.push_back(value); });
  if (!read) return read.error();
  return out;
}

}  // namespace velmot::calendar::ical
