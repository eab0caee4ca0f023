// Strict typed reading of the state document; the field tables of the data model decide which
// fields are required and which may be null.
#include "storage/app_data_json.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "storage/json_reader.h"

namespace velmot::storage {

namespace {

// Upper bounds handed to read_uint, each the largest value of the type the field is stored in.
// They keep the static_casts below from losing bits: a season of 65535 still fits kU16, and
// without the bound 65536 would turn into 0.
constexpr std::uint64_t kU8 = std::numeric_limits<std::uint8_t>::max();
constexpr std::uint64_t kU16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint64_t kU32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kU64 = std::numeric_limits<std::uint64_t>::max();

// A null becomes an empty optional. Anything else has to be left unread by read_null, because
// read_string then takes the same value; an empty string therefore stays present and distinct from
// null.
std::optional<std::string> optional_string(JsonReader& in) {
  if (in.read_null()) return std::nullopt;
  return in.read_string();
}

std::optional<std::uint64_t> optional_uint(JsonReader& in) {
  if (in.read_null()) return std::nullopt;
  return in.read_uint(kU64);
}

// Remembers which required fields of one record were seen, so a missing one is reported at the
// record's opening brace.
class RequiredFields {
 public:
  // Takes the offset on construction, so it has to be created before read_object consumes the
  // record; created later, it would report a missing field somewhere behind the opening brace.
  RequiredFields(JsonReader& in, const char* record) : in_(in), record_(record), start_(in.offset()) {}

  // Bit numbers are private to one record function and must stay below the width of unsigned.
  // Seeing a field twice changes nothing.
  void seen(unsigned bit) { seen_ |= 1u << bit; }
  // The order of the calls decides which of several missing fields is reported. An episode holding
  // just series_title leaves seen_ at 1, so the test for bit 1 (value 2) fails with "missing field
  // season in episode".
  void require(unsigned bit, const char* field) const {
    if ((seen_ & (1u << bit)) == 0) {
      in_.fail(std::string("missing field ") + field + " in " + record_, start_);
    }
  }

 private:
  JsonReader& in_;
  const char* record_;
  std::size_t start_;
  unsigned seen_ = 0;
};

// Runs `read` for the value of a field; a problem inside it is named after the innermost field.
template <class Read>
void field(const char* name, Read&& read) {
  try {
    read();
  } catch (JsonReadError& e) {
    // The innermost wrapper is the first to catch, so the wrappers around it find the name filled
    // and leave it. A bad season inside a media item is reported as season, not as episode or
    // media. The plain rethrow passes on the same object, with the name in it.
    if (e.field.empty()) e.field = name;
    throw;
  }
}

EpisodeInfoSerde read_episode(JsonReader& in) {
  EpisodeInfoSerde out;
  RequiredFields r(in, "episode");
  // The callback has to consume exactly one value for each key, which is why unknown keys still
  // call skip_value. A repeated field overwrites the earlier value.
  in.read_object([&](std::string key) {
    if (key == "series_title") {
      field("series_title", [&] { out.series_title = in.read_string(); });
      r.seen(0);
    } else if (key == "season") {
      field("season", [&] { out.season = static_cast<std::uint16_t>(in.read_uint(kU16)); });
      r.seen(1);
    } else if (key == "episode") {
      field("episode", [&] { out.episode = static_cast<std::uint16_t>(in.read_uint(kU16)); });
      r.seen(2);
    } else {
      in.skip_value();
    }
  });
  // Checked after the closing brace because the fields may come in any order.
  r.require(0, "series_title");
  r.require(1, "season");
  r.require(2, "episode");
  return out;
}

// The four path and group fields and the episode are not marked as seen, so leaving one out means
// the same as writing null.
MediaProgress read_media(JsonReader& in) {
  MediaProgress out;
  RequiredFields r(in, "media item");
  in.read_object([&](std::string key) {
    if (key == "key") {
      field("key", [&] { out.key = in.read_string(); });
      r.seen(0);
    } else if (key == "title") {
      field("title", [&] { out.title = in.read_string(); });
      r.seen(1);
    } else if (key == "episode") {
      field("episode", [&] {
        if (in.read_null()) {
          // Matters for a repeated field: an episode object followed by a null leaves no episode.
          out.episode.reset();
        } else {
          out.episode = read_episode(in);
        }
      });
    } else if (key == "file_path") {
      field("file_path", [&] { out.file_path = optional_string(in); });
    } else if (key == "cover_path") {
      field("cover_path", [&] { out.cover_path = optional_string(in); });
    } else if (key == "book_group") {
      field("book_group", [&] { out.book_group = optional_string(in); });
    } else if (key == "poster_path") {
      field("poster_path", [&] { out.poster_path = optional_string(in); });
    } else if (key == "position_ms") {
      field("position_ms", [&] { out.position_ms = in.read_uint(kU64); });
      r.seen(2);
    } else if (key == "duration_ms") {
      field("duration_ms", [&] { out.duration_ms = in.read_uint(kU64); });
      r.seen(3);
    } else if (key == "updated_at_ms") {
      field("updated_at_ms", [&] { out.updated_at_ms = in.read_uint(kU64); });
      r.seen(4);
    } else {
      in.skip_value();
    }
  });
  r.require(0, "key");
  r.require(1, "title");
  r.require(2, "position_ms");
  r.require(3, "duration_ms");
  r.require(4, "updated_at_ms");
  return out;
}

CalendarSource read_source(JsonReader& in) {
  // Taken before the string is read, so that an unknown name is reported where the value begins
  // and not behind it.
  const std::size_t at = in.offset();
  const std::string name = in.read_string();
  if (name == "outlook") return CalendarSource::outlook;
  if (name == "google") return CalendarSource::google;
  if (name == "local") return CalendarSource::local;
  in.fail("unknown calendar source", at);
}

// Optional fields that are absent keep the defaults of CalendarEvent. An absent updated_at_ms
// stays 0, so in a merge a deletion mark of any time outranks the event. The id is not compared
// with the map key here; merge_events skips remote copies where the two differ.
CalendarEvent read_event(JsonReader& in) {
  CalendarEvent out;
  RequiredFields r(in, "calendar event");
  in.read_object([&](std::string key) {
    if (key == "id") {
      field("id", [&] { out.id = in.read_string(); });
      r.seen(0);
    } else if (key == "title") {
      field("title", [&] { out.title = in.read_string(); });
      r.seen(1);
    } else if (key == "start_ms") {
      field("start_ms", [&] { out.start_ms = in.read_uint(kU64); });
      r.seen(2);
    } else if (key == "end_ms") {
      field("end_ms", [&] { out.end_ms = in.read_uint(kU64); });
      r.seen(3);
    } else if (key == "all_day") {
      field("all_day", [&] { out.all_day = in.read_bool(); });
    } else if (key == "alarm_at_ms") {
      field("alarm_at_ms", [&] { out.alarm_at_ms = optional_uint(in); });
    } else if (key == "source") {
      field("source", [&] { out.source = read_source(in); });
      r.seen(4);
    } else if (key == "provider_event_id") {
      field("provider_event_id", [&] { out.provider_event_id = optional_string(in); });
    } else if (key == "updated_at_ms") {
      field("updated_at_ms", [&] { out.updated_at_ms = in.read_uint(kU64); });
    } else if (key == "alarm_acknowledged") {
      field("alarm_acknowledged", [&] { out.alarm_acknowledged = in.read_bool(); });
    } else if (key == "snooze_until_ms") {
      field("snooze_until_ms", [&] { out.snooze_until_ms = optional_uint(in); });
    } else {
      in.skip_value();
    }
  });
  r.require(0, "id");
  r.require(1, "title");
  r.require(2, "start_ms");
  r.require(3, "end_ms");
  r.require(4, "source");
  return out;
}

// A map field replaces what an earlier occurrence of the same field held; a repeated key keeps
// its last value.
template <class Map, class ReadValue>
void read_map(JsonReader& in, Map& out, ReadValue&& read_value) {
  // Without this, two fields of the same name would mix: a first media object holding a and a
  // second holding b must leave b alone.
  out.clear();
  // Our own documents list keys in order, so the end is the right place to look first.
  in.read_object([&](std::string key) { out.insert_or_assign(out.end(), std::move(key), read_value(in)); });
}

AppData read_app_data(JsonReader& in) {
  AppData out;
  RequiredFields r(in, "document");
  in.read_object([&](std::string key) {
    if (key == "schema_version") {
      // Required because AppData starts out with the current version: a document without the field
      // would otherwise pass for schema 6, and settings_time would trust a settings time that was
      // never written.
      field("schema_version", [&] { out.schema_version = static_cast<std::uint32_t>(in.read_uint(kU32)); });
      r.seen(0);
    } else if (key == "updated_at_ms") {
      field("updated_at_ms", [&] { out.updated_at_ms = in.read_uint(kU64); });
      r.seen(1);
    } else if (key == "settings_updated_at_ms") {
      // Not required, since documents before schema 6 lack it; it then stays 0.
      field("settings_updated_at_ms", [&] { out.settings_updated_at_ms = in.read_uint(kU64); });
    } else if (key == "media") {
      field("media", [&] { read_map(in, out.media, read_media); });
      r.seen(2);
    } else if (key == "calendar_events") {
      field("calendar_events", [&] { read_map(in, out.calendar_events, read_event); });
    } else if (key == "calendar_event_tombstones") {
      field("calendar_event_tombstones",
            [&] { read_map(in, out.calendar_event_tombstones, [](JsonReader& v) { return v.read_uint(kU64); }); });
    } else if (key == "alarm_lead_minutes") {
      field("alarm_lead_minutes", [&] { out.alarm_lead_minutes = static_cast<std::uint32_t>(in.read_uint(kU32)); });
    } else if (key == "alarm_volume_percent") {
      // The bound is that of the byte, not 100, so a 200 is stored as read. For remote documents
      // merge_settings brings the value into range.
      field("alarm_volume_percent", [&] { out.alarm_volume_percent = static_cast<std::uint8_t>(in.read_uint(kU8)); });
    } else if (key == "alarm_snooze_short_minutes") {
      field("alarm_snooze_short_minutes",
            [&] { out.alarm_snooze_short_minutes = static_cast<std::uint32_t>(in.read_uint(kU32)); });
    } else if (key == "alarm_snooze_long_minutes") {
      field("alarm_snooze_long_minutes",
            [&] { out.alarm_snooze_long_minutes = static_cast<std::uint32_t>(in.read_uint(kU32)); });
    } else {
      in.skip_value();
    }
  });
  r.require(0, "schema_version");
  r.require(1, "updated_at_ms");
  r.require(2, "media");
  return out;
}

}  // namespace

Result<AppData> decode_app_data(std::string_view bytes) {
  JsonReader in(bytes);
  try {
    in.begin_document();
    AppData data = read_app_data(in);
    // Runs before the record is returned, so a problem found at the end of the text discards
    // everything read so far.
    in.end_document();
    return data;
  } catch (const JsonReadError& e) {
    // Only reading problems become an error result; other exceptions, such as running out of
    // memory, pass through to the caller.
    return make_error(e.text());
  }
}

}  // namespace velmot::storage
