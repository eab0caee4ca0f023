// The persisted records: everything the program remembers between runs is one AppData.
// A default-constructed AppData is the state of a new installation (and of a state file that
// was missing or unreadable). Times are milliseconds since the Unix epoch in UTC; text is UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace velmot::storage {

inline constexpr std::uint32_t CURRENT_SCHEMA_VERSION = 6;

struct EpisodeInfoSerde {
  std::string series_title;
  std::uint16_t season = 0;
  std::uint16_t episode = 0;

  bool operator==(const EpisodeInfoSerde&) const = default;
};

// One item on a media shelf; `key` equals its key in AppData::media.
struct MediaProgress {
  std::string key;
  std::string title;
  std::optional<EpisodeInfoSerde> episode;  // recognised TV episodes only
  std::optional<std::string> file_path;     // paths are local to this computer
  std::optional<std::string> cover_path;
  std::optional<std::string> book_group;  // audiobooks: name of the folder holding the file
  std::optional<std::string> poster_path;
  std::uint64_t position_ms = 0;
  std::uint64_t duration_ms = 0;
  std::uint64_t updated_at_ms = 0;

  bool operator==(const MediaProgress&) const = default;
};

// Written as "outlook", "google" and "local" (reminders added on this computer).
enum class CalendarSource { outlook, google, local };

// One calendar entry with its alarm state; `id` equals its key in AppData::calendar_events.
struct CalendarEvent {
  std::string id;
  std::string title;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  bool all_day = false;
  std::optional<std::uint64_t> alarm_at_ms;
  CalendarSource source = CalendarSource::local;
  std::optional<std::string> provider_event_id;
  std::uint64_t updated_at_ms = 0;
  bool alarm_acknowledged = false;
  std::optional<std::uint64_t> snooze_until_ms;

  bool operator==(const CalendarEvent&) const = default;
};

// The order of entries in the maps carries no meaning.
using MediaMap = std::map<std::string, MediaProgress>;
using EventMap = std::map<std::string, CalendarEvent>;
using TombstoneMap = std::map<std::string, std::uint64_t>;  // event id -> time of deletion

struct AppData {
  std::uint32_t schema_version = CURRENT_SCHEMA_VERSION;
  std::uint64_t updated_at_ms = 0;           // last save of this document
  std::uint64_t settings_updated_at_ms = 0;  // last change of the four alarm settings
  MediaMap media;
  EventMap calendar_events;
  TombstoneMap calendar_event_tombstones;
  std::uint32_t alarm_lead_minutes = 5;
  std::uint8_t alarm_volume_percent = 70;
  std::uint32_t alarm_snooze_short_minutes = 5;
  std::uint32_t alarm_snooze_long_minutes = 10;

  bool operator==(const AppData&) const = default;
};

// The time of a local change that replaces a record stamped `previous`: the larger of `now_ms`
// and `previous` plus 1, so that the change wins over what it replaced on every computer even
// while this computer's clock stands behind the one that stamped it. A `previous` beyond what
// this clock believes (stamp_trust.h) counts as that bound: no computer takes such a copy in,
// and a change stamped after it would itself be held back, or would never expire as a mark.
std::uint64_t stamp_after(std::uint64_t previous, std::uint64_t now_ms);

// Records a local change of one of the four alarm settings: settings_updated_at_ms becomes
// stamp_after its previous value, updated_at_ms becomes `now_ms`.
void touch_settings(AppData& data, std::uint64_t now_ms);

// The time the settings of `data` were last changed: settings_updated_at_ms for documents of
// schema 6 or later, updated_at_ms for those written before the field existed.
std::uint64_t settings_time(const AppData& data);

// "outlook", "google", "local".
const char* calendar_source_name(CalendarSource source);

}  // namespace velmot::storage
