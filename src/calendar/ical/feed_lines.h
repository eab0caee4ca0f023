// What the import reads of a feed, kept while the parser reads it: the calendar zone, and of
// each VEVENT of a calendar the first line of each name the import looks at and every RDATE and
// EXDATE. Other lines and components are checked by the parser but not kept, so what is kept
// stays small whatever the feed repeats.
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

struct EventLines {
  std::array<IcalProperty, kEventFieldCount> fields;  // the first of each name; an empty name when absent
  std::uint32_t dates_begin = 0;                      // its lines in FeedLines::dates
  std::uint32_t dates_end = 0;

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
  void skipped_line() override { ++skipped_lines; }

  std::optional<std::string_view> calendar_zone;  // the first X-WR-TIMEZONE of a calendar
  std::vector<EventLines> events;                 // in document order
  std::size_t event_count = 0;                    // kept or not
  std::vector<DateLine> dates;
  std::size_t skipped_lines = 0;  // content lines that could not be read

  // The RDATE or EXDATE line as a property.
  IcalProperty property_of(const DateLine& line) const;

 private:
  const char* base_;
  std::size_t max_events_;
  int depth_ = 0;
  EventLines* event_ = nullptr;  // the VEVENT being read, when kept
};

}  // namespace velmot::calendar::ical
