/*
 * Collects the lines the import needs while the parser reports components and properties. depth_
 * counts the open components, and event_, zone_ and observance_ point at the one being filled;
 * together they decide what a line means. Date lines go into one shared list, where each owner has
 * a range of indexes. Values are kept as views or positions in the text, so the text must outlive
 * this object.
 */
#include "calendar/ical/feed_lines.h"

namespace velmot::calendar::ical {
namespace {

// In the order of EventField: property() stores by the index in this list and field() reads by the
// enum, so both must change together.
constexpr std::array<std::string_view, kEventFieldCount> kFieldNames = {
    "UID",      "RECURRENCE-ID", "STATUS",  "SUMMARY",  "DTSTART", "DTEND",
    "DURATION", "LAST-MODIFIED", "DTSTAMP", "SEQUENCE", "RRULE",
};

}  // namespace

// Room for every VEVENT kept is reserved at once, so none is moved as more come; the pages of
// the room a feed does not use are never touched.
FeedLines::FeedLines(const char* text, std::size_t max_events) : base_(text), max_events_(max_events) {
  events.reserve(max_events);
}

bool FeedLines::wants(std::string_view name) const {
  if (depth_ == 1) return name == "X-WR-TIMEZONE";
  if (depth_ == 2 && zone_) return name == "TZID";
  if (depth_ == 3 && observance_) {
    return name == "DTSTART" || name == "TZOFFSETFROM" || name == "TZOFFSETTO" || name == "RRULE" || name == "RDATE";
  }
  if (depth_ != 2 || !event_) return false;
  if (name == "RDATE" || name == "EXDATE") return true;
  for (const std::string_view field : kFieldNames) {
    if (name == field) return true;
  }
  return false;
}

// Depth 1 is a calendar: the parser takes nothing else at the top.
void FeedLines::begin_component(std::string_view name, int) {
  ++depth_;
  if (depth_ == 2 && name == "VTIMEZONE") {
    zones.emplace_back();
    zone_ = &zones.back();
    // An empty range at the current end; it grows as observances of this zone are added. Zones are
    // taken only at depth 2, so no other zone's observances come in between.
    zone_->observances_begin = zone_->observances_end = static_cast<std::uint32_t>(observances.size());
    return;
  }
  if (depth_ == 3 && zone_ && (name == "STANDARD" || name == "DAYLIGHT")) {
    observances.emplace_back();
    observance_ = &observances.back();
    observance_->dates_begin = observance_->dates_end = static_cast<std::uint32_t>(dates.size());
    zone_->observances_end = static_cast<std::uint32_t>(observances.size());
    return;
  }
  if (depth_ != 2 || name != "VEVENT") return;
  // Every VEVENT is counted, but past the limit event_ stays null, and the lines of that event are
  // then dropped.
  if (event_count++ >= max_events_) return;
  events.emplace_back();
  event_ = &events.back();
  event_->dates_begin = event_->dates_end = static_cast<std::uint32_t>(dates.size());
}

void FeedLines::add_date_line(const IcalProperty& p, std::uint32_t& dates_end) {
  const std::string_view parameters = p.parameters.text();
  DateLine line;
  // Counts back from the value over the ':' and the parameters. In "EXDATE;TZID=X:2024" at the
  // start of the text the value is at 14 and the parameters take 7 bytes, so they begin at 14 - 1
  // - 7 = 6.
  line.parameters_at = static_cast<std::uint32_t>(p.value.data() - 1 - parameters.size() - base_);
  line.value_at = static_cast<std::uint32_t>(p.value.data() - base_);
  line.value_end = static_cast<std::uint32_t>(line.value_at + p.value.size());
  line.exdate = p.name == "EXDATE";
  dates.push_back(line);
  dates_end = static_cast<std::uint32_t>(dates.size());
}

void FeedLines::property(const IcalProperty& p) {
  if (depth_ == 1) {
    if (!calendar_zone && p.name == "X-WR-TIMEZONE") calendar_zone = p.value;
    return;
  }
  // A span counts as present once its position is set, so even an empty first value keeps later
  // ones out.
  const auto keep_first = [&](TextSpan& span) {
    if (span.present()) return;
    span.at = static_cast<std::uint32_t>(p.value.data() - base_);
    span.size = static_cast<std::uint32_t>(p.value.size());
  };
  if (depth_ == 2 && zone_) {
    if (p.name == "TZID") keep_first(zone_->tzid);
    return;
  }
  if (depth_ == 3 && observance_) {
    if (p.name == "DTSTART") keep_first(observance_->dtstart);
    if (p.name == "TZOFFSETFROM") keep_first(observance_->offset_from);
    if (p.name == "TZOFFSETTO") keep_first(observance_->offset_to);
    if (p.name == "RRULE") keep_first(observance_->rrule);
    if (p.name == "RDATE") add_date_line(p, observance_->dates_end);
    return;
  }
  if (depth_ != 2 || !event_) return;
  if (p.name == "RDATE" || p.name == "EXDATE") {
    add_date_line(p, event_->dates_end);
    return;
  }
  for (std::size_t i = 0; i < kEventFieldCount; ++i) {
    if (p.name != kFieldNames[i]) continue;
    if (event_->fields[i].name.empty()) event_->fields[i] = p;
    return;
  }
}

void FeedLines::skipped_line(std::string_view name) {
  ++skipped_lines;
  // Each skipped line is counted, but only one with a name wanted directly in a kept VEVENT marks
  // that event.
  if (depth_ != 2 || !event_ || name.empty() || !wants(name)) return;
  event_->unreadable_line = true;
  if (name == "RECURRENCE-ID") event_->unreadable_recurrence_id = true;
}

void FeedLines::end_component() {
  // Leaving a component inside a zone or event goes from depth 3 to 2, which closes the observance
  // but keeps its parent open.
  if (--depth_ < 3) observance_ = nullptr;
  if (depth_ < 2) {
    event_ = nullptr;
    zone_ = nullptr;
  }
}

// Undoes add_date_line: the parameters end one byte before the value, at the ':'.
IcalProperty FeedLines::property_of(const DateLine& line) const {
  IcalProperty p;
  p.name = line.exdate ? "EXDATE" : "RDATE";
  p.parameters = IcalParameters(std::string_view(base_ + line.parameters_at, line.value_at - 1 - line.parameters_at));
  p.value = std::string_view(base_ + line.value_at, line.value_end - line.value_at);
  return p;
}

}  // namespace velmot::calendar::ical
