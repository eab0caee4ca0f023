#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "calendar/ical_import.h"
#include "calendar/time_zone.h"
#include "command.h"
#include "storage/app_data.h"

namespace {

using velmot::storage::CalendarEvent;
using velmot::storage::CalendarSource;

// Strings as the state file writes them: only the escapes JSON requires, all else as it is.
void append_string(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_optional(std::string& out, const std::optional<std::uint64_t>& v) {
  out += v ? std::to_string(*v) : "null";
}

// One CalendarEvent in the state file's field order.
void append_event(std::string& out, const CalendarEvent& e) {
  out += "{\"id\":";
  append_string(out, e.id);
  out += ",\"title\":";
  append_string(out, e.title);
  out += ",\"start_ms\":" + std::to_string(e.start_ms);
  out += ",\"end_ms\":" + std::to_string(e.end_ms);
  out += std::string(",\"all_day\":") + (e.all_day ? "true" : "false");
  out += ",\"alarm_at_ms\":";
  append_optional(out, e.alarm_at_ms);
  out += ",\"source\":";
  append_string(out, velmot::storage::calendar_source_name(e.source));
  out += ",\"provider_event_id\":";
  if (e.provider_event_id) {
    append_string(out, *e.provider_event_id);
  } else {
    out += "null";
  }
  out += ",\"updated_at_ms\":" + std::to_string(e.updated_at_ms);
  out += std::string(",\"alarm_acknowledged\":") + (e.alarm_acknowledged ? "true" : "false");
  out += ",\"snooze_until_ms\":";
  append_optional(out, e.snooze_until_ms);
  out += '}';
}

bool parse_u64(const std::string& text, std::uint64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = v;
  return true;
}

constexpr const char* kUsage = "usage: velmot-inspect ics FILE --source outlook|google --now MS [--zone IANA]";

}  // namespace

VELMOT_INSPECT_COMMAND(ics, "ics FILE --source outlook|google --now MS [--zone IANA]",
                       "import a feed (- for standard input) and write its events as a JSON array") {
  std::optional<std::string> file;
  std::optional<CalendarSource> source;
  std::optional<std::uint64_t> now;
  std::optional<std::string> zone;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--source" && has_value) {
      const std::string& v = args[++i];
      if (v == "outlook") source = CalendarSource::outlook;
      else if (v == "google") source = CalendarSource::google;
      else break;
    } else if (a == "--now" && has_value) {
      std::uint64_t v = 0;
      if (!parse_u64(args[++i], v)) break;
      now = v;
    } else if (a == "--zone" && has_value) {
      zone = args[++i];
    } else if (!file && (a == "-" || !a.starts_with("--"))) {
      file = a;
    } else {
      file.reset();
      break;
    }
  }
  if (!file || !source || !now) {
    velmot::inspect::write_stderr_line(kUsage);
    return 2;
  }
  if (zone) {
    const velmot::calendar::TimeZone* z = velmot::calendar::find_zone(*zone);
    if (!z) {
      velmot::inspect::write_stderr_line("unknown time zone: " + *zone);
      return 2;
    }
    velmot::calendar::set_local_zone_override(z);
  }
  std::string bytes;
  std::string error;
  if (!velmot::inspect::read_input(*file, bytes, error)) {
    velmot::inspect::write_stderr_line(error);
    return 1;
  }
  const auto events = velmot::calendar::import_calendar_feed(bytes, *source, *now);
  if (!events) {
    velmot::inspect::write_stderr_line(events.error().text);
    return 1;
  }
  std::string out = "[";
  for (const CalendarEvent& e : *events) {
    if (out.size() > 1) out += ',';
    append_event(out, e);
  }
  out += ']';
  velmot::inspect::write_stdout(out);
  return 0;
}
