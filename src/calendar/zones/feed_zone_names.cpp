#include "calendar/zones/feed_zone_names.h"

#include "calendar/zones/calendar_time.h"

namespace velmot::calendar::zones {
namespace {

// The length of the Windows name (with its closing quote for the quoted form) that follows at
// `at` with a delimiter its form allows, and that name's IANA replacement; 0 when none does.
std::size_t match_name(std::string_view text, std::size_t at, bool parameter, std::string_view& iana) {
  const bool quoted = parameter && at < text.size() && text[at] == '"';
  const std::size_t name_at = quoted ? at + 1 : at;
  for (const WindowsZoneName& row : kWindowsZoneNames) {
    const std::string_view w = row.windows_name;
    if (text.compare(name_at, w.size(), w) != 0 || name_at + w.size() >= text.size()) continue;
    const char next = text[name_at + w.size()];
    const bool delimited = quoted ? next == '"' : parameter ? next == ':' || next == ';' : next == '\r' || next == '\n';
    if (!delimited) continue;
    iana = row.iana_name;
    return quoted ? w.size() + 2 : w.size();
  }
  return 0;
}

}  // namespace

// One pass does what applying the rows one after another would: no IANA name holds a prefix or
// a Windows name, so no replacement can make or break another match.
std::optional<std::string> rewritten_windows_zone_names(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  std::size_t pos = 0;
  auto replace_at = [&](std::size_t value_at, bool parameter) {
    std::string_view iana;
    const std::size_t length = match_name(text, value_at, parameter, iana);
    if (length == 0) return value_at;
    const bool quoted = text[value_at] == '"' && parameter;
    out.append(text.substr(copied, value_at - copied));
    if (quoted) out += '"';
    out.append(iana);
    if (quoted) out += '"';
    copied = value_at + length;
    return copied;
  };
  std::size_t tzid = 0;
  std::size_t wr = 0;
  bool first = true;
  while (pos < text.size()) {
    // Each search resumes only once the scan has passed its last find, so the pass stays linear.
    if (first || (tzid != std::string_view::npos && tzid < pos)) tzid = text.find("TZID", pos);
    if (first || (wr != std::string_view::npos && wr < pos)) wr = text.find("X-WR-TIMEZONE:", pos);
    first = false;
    if (tzid == std::string_view::npos && wr == std::string_view::npos) break;
    if (wr < tzid) {
      pos = replace_at(wr + 14, false);
      continue;
    }
    const std::size_t sign = tzid + 4;
    if (sign < text.size() && (text[sign] == ':' || text[sign] == '=')) {
      pos = replace_at(sign + 1, text[sign] == '=');
    } else {
      pos = sign;
    }
  }
  if (copied == 0) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}

std::string rewrite_windows_zone_names(std::string_view text) {
  std::optional<std::string> rewritten = rewritten_windows_zone_names(text);
  return rewritten ? std::move(*rewritten) : std::string(text);
}

}  // namespace velmot::calendar::zones
