// What the import reads of a feed, kept while the parser reads it: the calendar zone, of each
// VEVENT of a calendar the first line of each name the import looks at and every RDATE and
// EXDATE, and of each VTIMEZONE its TZID and the lines of its observances that define the zone.
// Other lines and components are checked by the parser but not kept, so what is kept stays
// small whatever the feed repeats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/ical/ical_parser.h"

namespace velmot::calendar::ical {

enum class EventField {
  uid,
  recurrence_id,
  status,
  summary,
  dtstart,
  dtend,
  duration,
  last_modified,
  dtstamp,
  sequence,
  rrule,
};
inline constexpr std::size_t kEventFieldCount = 11;

// An RDATE or EXDATE line, as places in the text: a feed may hold hundreds of thousands.
struct DateLine {
  std::uint32_t parameters_at = 0;  // the ';' of the first parameter, or the ':'
  std::uint32_t value_at = 0;       // just after the ':'
  std::uint32_t value_end = 0;
  bool exdate = false;
};

// A value in the text: `size` bytes from `at`; `at` is 0 when there is none (a value always
// follows a name).
struct TextSpan {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
  bool present() const { return at != 0; }
};

// A STANDARD or DAYLIGHT component of a VTIMEZONE: the first value of each line it needs, and
// its RDATE lines.
struct ObservanceLines {
  TextSpan dtstart;
  TextSpan offset_from;  // TZOFFSETFROM
  TextSpan offset_to;    // TZOFFSETTO
  TextSpan rrule;
  std::uint32_t dates_begin = 0;  // its RDATE lines in FeedLines::dates
  std::uint32_t dates_end = 0;
};

struct ZoneLines {
  TextSpan tzid;
  std::uint32_t observances_begin = 0;  // in FeedLines::observances
  std::uint32_t observances_end = 0;
};

struct EventLines {
  std::array<IcalProperty, kEventFieldCount> fields;  // the first of each name; an empty name when absent
  std::uint32_t dates_begin = 0;                      // its lines in FeedLines::dates
  std::uint32_t dates_end = 0;
  bool unreadable_recurrence_id = false;  // a RECURRENCE-ID line could not be read
  bool unreadable_line = false;           // a line of a name the import reads could not be read

  // A VEVENT with a RECURRENCE-ID, readable or not.
  bool is_override() const { return field(EventField::recurrence_id) || unreadable_recurrence_id; }

  const IcalProperty* field(EventField f) const {
    const IcalProperty& p = fields[static_cast<std::size_t>(f)];
    return p.name.empty() ? nullptr : &p;
  }
};

class FeedLines final : public IcalVisitor {
 public:
  // `text` is the buffer being read; `max_events` VEVENTs are kept, the rest only counted.
  FeedLines(const char* text, std::size_t max_events);

  bool wants(std::string_view name) const override;
  void begin_component(std::string_view name, int line) override;
  void property(const IcalProperty& property) override;
  void end_component() override;
  void skipped_line(std::string_view name) override;

  std::optional<std::string_view> calendar_zone;  // the first X-WR-TIMEZONE of a calendar
  std::vector<EventLines> events;                 // in document order
  std::size_t event_count = 0;                    // kept or not
  std::vector<DateLine> dates;
  std::vector<ZoneLines> zones;  // the calendars' VTIMEZONEs, in document order
  std::vector<ObservanceLines> observances;
  std::size_t skipped_lines = 0;  // content lines that could not be read

  // The RDATE or EXDATE line as a property.
  IcalProperty property_of(const DateLine& line) const;
  std::string_view text_of(TextSpan span) const { return {base_ + span.at, span.size}; }

 private:
  void add_date_line(const IcalProperty& p, std::uint32_t& dates_end);

  const char* base_;
  std::size_t max_events_;
  int depth_ = 0;
  EventLines* event_ = nullptr;            // the VEVENT being read, when kept
  ZoneLines* zone_ = nullptr;              // the VTIMEZONE being read
  ObservanceLines* observance_ = nullptr;  // its STANDARD or DAYLIGHT being read
};

}  // namespace velmot::calendar::ical
