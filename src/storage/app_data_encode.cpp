// The exact bytes of the state document: fields in table order, no white space, null for
// absent optional values, and only the escapes JSON requires.
#include "storage/app_data_json.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/text.h"

namespace velmot::storage {

namespace {

// Thrown by Writer::string from any depth of nested writing and turned into kInvalidText by
// written. A caller that uses a Writer without written has to rule it out beforehand.
struct InvalidText {};
constexpr std::string_view kInvalidText = "state text is not valid UTF-8";

class Writer {
 public:
  std::string out;

  void raw(std::string_view text) { out.append(text); }

  void uint(std::uint64_t value) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so to_chars cannot run out of
    // room and ec needs no check. No terminating NUL is written; the end pointer gives the length.
    char buffer[20];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
  }

  void boolean(bool value) { raw(value ? "true" : "false"); }

  void string(std::string_view text) {
    out.push_back('"');
    // Bytes that need no escape are copied in one go. For a"b the quote at index 1 copies the a,
    // writes the escape and sets run to 2; the append after the loop copies the b.
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) {
        // step_valid_utf8 has to move i past the whole sequence, since the loop continues without
        // advancing it. The sequence stays part of the current run and is copied unchanged.
        if (!os::step_valid_utf8(text, i)) throw InvalidText{};
        continue;
      }
      if (c >= 0x20 && c != '"' && c != '\\') {
        ++i;
        continue;
      }
      out.append(text.substr(run, i - run));
      escape(c);
      run = ++i;
    }
    out.append(text.substr(run));
    out.push_back('"');
  }

  void escape(unsigned char c) {
    switch (c) {
      case '"': raw("\\\""); break;
      case '\\': raw("\\\\"); break;
      case '\b': raw("\\b"); break;
      case '\f': raw("\\f"); break;
      case '\n': raw("\\n"); break;
      case '\r': raw("\\r"); break;
      case '\t': raw("\\t"); break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        raw("\\u00");
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
      }
    }
  }

  void optional_string(const std::optional<std::string>& text) {
    if (text) {
      string(*text);
    } else {
      raw("null");
    }
  }

  void optional_uint(const std::optional<std::uint64_t>& value) {
    if (value) {
      uint(*value);
    } else {
      raw("null");
    }
  }

  // Writes the separator and the name of the next field: `first` opens the object.
  void name(std::string_view field, bool first = false) {
    out.push_back(first ? '{' : ',');
    out.push_back('"');
    // Not escaped, so names must be plain literals without quotes or backslashes. The caller
    // closes the object itself with a raw brace.
    out.append(field);
    raw("\":");
  }

  template <class Map, class WriteValue>
  void map(const Map& entries, WriteValue&& write_value) {
    // A std::map iterates in key order, so equal data gives equal bytes; an empty map becomes {}.
    // Keys pass through string and are checked like any other text.
    out.push_back('{');
    bool first = true;
    for (const auto& [key, value] : entries) {
      if (!first) out.push_back(',');
      first = false;
      string(key);
      out.push_back(':');
      write_value(value);
    }
    out.push_back('}');
  }
};

void write_media(Writer& w, const MediaProgress& m) {
  w.name("key", true);
  w.string(m.key);
  w.name("title");
  w.string(m.title);
  w.name("episode");
  if (m.episode) {
    // Here true opens the inner object; the raw brace below closes it, so that file_path continues
    // the outer one with a comma.
    w.name("series_title", true);
    w.string(m.episode->series_title);
    w.name("season");
    w.uint(m.episode->season);
    w.name("episode");
    w.uint(m.episode->episode);
    w.raw("}");
  } else {
    w.raw("null");
  }
  w.name("file_path");
  w.optional_string(m.file_path);
  w.name("cover_path");
  w.optional_string(m.cover_path);
  w.name("book_group");
  w.optional_string(m.book_group);
  w.name("poster_path");
  w.optional_string(m.poster_path);
  w.name("position_ms");
  w.uint(m.position_ms);
  w.name("duration_ms");
  w.uint(m.duration_ms);
  w.name("updated_at_ms");
  w.uint(m.updated_at_ms);
  w.raw("}");
}

// Shared by the state document and the event lists, which is what keeps an event's bytes the same
// in both.
void write_event(Writer& w, const CalendarEvent& e) {
  w.name("id", true);
  w.string(e.id);
  w.name("title");
  w.string(e.title);
  w.name("start_ms");
  w.uint(e.start_ms);
  w.name("end_ms");
  w.uint(e.end_ms);
  w.name("all_day");
  w.boolean(e.all_day);
  w.name("alarm_at_ms");
  w.optional_uint(e.alarm_at_ms);
  w.name("source");
  w.string(calendar_source_name(e.source));
  w.name("provider_event_id");
  w.optional_string(e.provider_event_id);
  w.name("updated_at_ms");
  w.uint(e.updated_at_ms);
  w.name("alarm_acknowledged");
  w.boolean(e.alarm_acknowledged);
  w.name("snooze_until_ms");
  w.optional_uint(e.snooze_until_ms);
  w.raw("}");
}

// The text `write` produces; text that is not valid UTF-8 fails the whole document.
template <class Write>
Result<std::string> written(std::size_t expected_size, Write&& write) {
  Writer w;
  w.out.reserve(expected_size);
  try {
    write(w);
  } catch (const InvalidText&) {
    return make_error(std::string(kInvalidText));
  }
  // The move is needed because out is a member of a local object, which a plain return would copy.
  return std::move(w.out);
}

// The names, numbers and punctuation of one event take under 300 bytes; its texts come on top,
// so a list of thousands is written into one buffer of the right size, never moved.
std::size_t written_size(const CalendarEvent& e) {
  return 300 + e.id.size() + e.title.size() + (e.provider_event_id ? e.provider_event_id->size() : 0);
}

// Texts are mostly ASCII, which is valid UTF-8 as it stands.
bool valid_text(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return os::is_valid_utf8(text);
  }
  return true;
}

}  // namespace

Result<std::string> encode_app_data(const AppData& data) {
  // An estimate for reserve: one media item and two events give 256 + 320 + 600 = 1176 bytes.
  // Longer texts merely make the string grow.
  const std::size_t expected_size =
      256 + data.media.size() * 320 + data.calendar_events.size() * 300 + data.calendar_event_tombstones.size() * 48;
  return written(expected_size, [&](Writer& w) {
    w.name("schema_version", true);
    // Written as it stands in the data, not raised to CURRENT_SCHEMA_VERSION, because
    // settings_time chooses its field by this number.
    w.uint(data.schema_version);
    w.name("updated_at_ms");
    w.uint(data.updated_at_ms);
    w.name("settings_updated_at_ms");
    w.uint(data.settings_updated_at_ms);
    w.name("media");
    w.map(data.media, [&](const MediaProgress& m) { write_media(w, m); });
    w.name("calendar_events");
    w.map(data.calendar_events, [&](const CalendarEvent& e) { write_event(w, e); });
    w.name("calendar_event_tombstones");
    w.map(data.calendar_event_tombstones, [&](std::uint64_t t) { w.uint(t); });
    w.name("alarm_lead_minutes");
    w.uint(data.alarm_lead_minutes);
    w.name("alarm_volume_percent");
    w.uint(data.alarm_volume_percent);
    w.name("alarm_snooze_short_minutes");
    w.uint(data.alarm_snooze_short_minutes);
    w.name("alarm_snooze_long_minutes");
    w.uint(data.alarm_snooze_long_minutes);
    w.raw("}");
  });
}

Result<std::string> encode_calendar_events(const std::vector<CalendarEvent>& events) {
  // The two brackets; the comma between events is covered by the allowance in written_size.
  std::size_t expected_size = 2;
  for (const CalendarEvent& e : events) expected_size += written_size(e);
  std::string out;
  out.reserve(expected_size);
  const Status encoded = write_calendar_events(events, [&out](std::string_view piece) { out.append(piece); });
  if (!encoded) return encoded.error();
  return out;
}

// Every text is checked first, so a failure hands nothing on; then the writer cannot throw.
Status write_calendar_events(const std::vector<CalendarEvent>& events,
                             const std::function<void(std::string_view)>& write) {
  // Has to cover each free text that write_event writes. A text field added to CalendarEvent must
  // be added here too, since nothing below catches InvalidText.
  for (const CalendarEvent& e : events) {
    if (!valid_text(e.id) || !valid_text(e.title) || (e.provider_event_id && !valid_text(*e.provider_event_id))) {
      return make_error(std::string(kInvalidText));
    }
  }
  constexpr std::size_t kPiece = 65536;
  Writer w;
  // The size is tested after a whole event, so the buffer runs past kPiece by up to one event; the
  // extra room usually absorbs that without a reallocation.
  w.out.reserve(kPiece + 4096);
  w.raw("[");
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i > 0) w.raw(",");
    write_event(w, events[i]);
    if (w.out.size() >= kPiece) {
      // The view is valid only during the call, as the buffer is cleared and reused right after.
      // Pieces end behind a complete event, and the separating comma starts the next one.
      write(w.out);
      w.out.clear();
    }
  }
  w.raw("]");
  // Runs even when the last event has just been flushed, then with the closing bracket alone; an
  // empty list gives [] in a single call.
  write(w.out);
  return {};
}

}  // namespace velmot::storage
