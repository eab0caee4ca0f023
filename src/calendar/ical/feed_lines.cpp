#include "calendar/ical/feed_lines.h"

namespace velmot::calendar::ical {
namespace {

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
  if (depth_ != 2 || name != "VEVENT") return;
  if (event_count++ >= max_events_) return;
  events.emplace_back();
  event_ = &events.back();
  event_->dates_begin = event_->dates_end = static_cast<std::uint32_t>(dates.size());
}

void FeedLines::property(const IcalProperty& p) {
  if (depth_ == 1) {
    if (!calendar_zone && p.name == "X-WR-TIMEZONE") calendar_zone = p.value;
    return;
  }
  if (depth_ != 2 || !event_) return;
  if (p.name == "RDATE" || p.name == "EXDATE") {
    const std::string_view parameters = p.parameters.text();
    DateLine line;
    line.parameters_at = static_cast<std::uint32_t>(p.value.data() - 1 - parameters.size() - base_);
    line.value_at = static_cast<std::uint32_t>(p.value.data() - base_);
    line.value_end = static_cast<std::uint32_t>(line.value_at + p.value.size());
    line.exdate = p.name == "EXDATE";
    dates.push_back(line);
    event_->dates_end = static_cast<std::uint32_t>(dates.size());
    return;
  }
  for (std::size_t i = 0; i < kEventFieldCount; ++i) {
    if (p.name != kFieldNames[i]) continue;
    if (event_->fields[i].name.empty()) event_->fields[i] = p;
    return;
  }
}

void FeedLines::end_component() {
  if (--depth_ < 2) event_ = nullptr;
}

IcalProperty FeedLines::property_of(const DateLine& line) const {
  IcalProperty p;
  p.name = line.exdate ? "EXDATE" : "RDATE";
  p.parameters = IcalParameters(std::string_view(base_ + line.parameters_at, line.value_at - 1 - line.parameters_at));
  p.value = std::string_view(base_ + line.value_at, line.value_end - line.value_at);
  return p;
}

}  // namespace velmot::calendar::ical
