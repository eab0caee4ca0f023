#include "calendar/ical/feed_zones.h"

#include "calendar/ical/ical_date.h"
#include "calendar/zones/calendar_time.h"
#include "os/text.h"

namespace velmot::calendar::ical {
namespace {

// The work of reading a feed's own zones and their offsets for the years asked: a year of a
// zone of two yearly rules takes some thousands. Each zone may take its share, so a costly one
// leaves the others theirs; all of them together at most the feed's, about a tenth of a second
// here.
constexpr std::uint64_t kZoneSteps = 1'000'000;
// The work of reading a feed's own zones and their offsets for the years asked: a year of a
// zone of two yearly rules takes some thousands; the most any feed may make them do, about a
// tenth of a second here.
constexpr std::uint64_t kDefinedZoneSteps = 20'000'000;

// The name a VTIMEZONE's TZID value gives its zone.
std::string zone_name(std::string_view tzid_value) { return unescape_text(os::trim_white_space(tzid_value)); }

}  // namespace

FeedZones::FeedZones(const FeedLines& feed, const std::atomic<bool>* stop)
    : feed_(feed), budget_{kDefinedZoneSteps, false, nullptr, stop} {
  for (const ZoneLines& zone : feed.zones) {
    if (!zone.tzid.present()) continue;
    definitions_.try_emplace(zone_name(feed.text_of(zone.tzid)), &zone);
  }
}

const zones::TimeZone* FeedZones::find(std::string_view tzid) {
  const auto known = found_.find(tzid);
  if (known != found_.end()) return known->second;
  const zones::TimeZone* zone = zones::resolve_zone(tzid);
  if (!zone) {
    const std::string_view name = os::trim_white_space(tzid);
    auto definition = definitions_.find(name);
    if (definition == definitions_.end() && name.find('\\') != std::string_view::npos) {
      definition = definitions_.find(unescape_text(name));
    }
    if (definition != definitions_.end()) zone = define(definition->first, *definition->second);
  }
  found_.emplace(std::string(tzid), zone);
  return zone;
}

const zones::TimeZone* FeedZones::define(const std::string& name, const ZoneLines& lines) {
  WorkBudget share{kZoneSteps, false, &budget_};
  std::vector<Observance> observances;
  std::vector<DateValue> rdates, line_dates;
  for (std::uint32_t i = lines.observances_begin; i < lines.observances_end; ++i) {
    const ObservanceLines& o = feed_.observances[i];
    if (!o.dtstart.present() || !o.offset_from.present() || !o.offset_to.present()) continue;
    rdates.clear();
    for (std::uint32_t d = o.dates_begin; d < o.dates_end && rdates.size() <= kMostListedOnsets; ++d) {
      line_dates.clear();
      const Status read = for_each_listed_date(feed_.property_of(feed_.dates[d]), [&](const DateValue& value) {
        if (rdates.size() + line_dates.size() <= kMostListedOnsets) line_dates.push_back(value);
      });
      if (read) rdates.insert(rdates.end(), line_dates.begin(), line_dates.end());
    }
    std::optional<std::string_view> rule;
    if (o.rrule.present()) rule = feed_.text_of(o.rrule);
    std::optional<Observance> observance =
        make_observance(feed_.text_of(o.dtstart), os::trim_white_space(feed_.text_of(o.offset_from)),
                        os::trim_white_space(feed_.text_of(o.offset_to)), rule, rdates, share);
    if (observance) observances.push_back(std::move(*observance));
  }
  if (observances.empty()) return nullptr;
  defined_.push_back(std::make_unique<DefinedZone>(name, std::move(observances), share));
  return defined_.back().get();
}

}  // namespace velmot::calendar::ical
