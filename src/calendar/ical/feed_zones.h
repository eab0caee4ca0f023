// The zones the TZID parameters of one feed name: a zone of the database (resolve_zone: the
// Windows table, then the database in any letter case), else the feed's own VTIMEZONE with that
// TZID, read from its observances. Outlook writes zones of its own under names such as
// "Customized Time Zone" or "(UTC+07:00) Bangkok, Hanoi, Jakarta", with their definition.
//
// A VTIMEZONE's TZID is a TEXT value, so "TZID:Bangkok\, Hanoi" names the zone "Bangkok, Hanoi",
// which values name as TZID="Bangkok, Hanoi" (a parameter value has no escapes). A TZID
// parameter written with the escapes of the TEXT value names the zone too.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calendar/ical/defined_zone.h"
#include "calendar/ical/feed_lines.h"
#include "calendar/ical/rrule_expand.h"
#include "calendar/zones/time_zone.h"

namespace velmot::calendar::ical {

class FeedZones {
 public:
  // Holds `feed`, which must outlive it. With `stop` set, no zone works out a year more.
  explicit FeedZones(const FeedLines& feed, const std::atomic<bool>* stop = nullptr);

  // nullptr when neither knows the TZID. Each text is worked out once; a VTIMEZONE is read
  // only when a value names it. An observance that lacks a line it needs, or whose value cannot
  // be read, is left out (an RDATE line that cannot be read, only that line), and a VTIMEZONE
  // without any observance left counts as absent.
  const zones::TimeZone* find(std::string_view tzid);

 private:
  const zones::TimeZone* define(const std::string& name, const ZoneLines& lines);

  // Looked up by views of the feed's text, without a copy for each value.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  template <class T>
  using ByText = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

  const FeedLines& feed_;
  ByText<const ZoneLines*> definitions_;  // the first of each zone name
  ByText<const zones::TimeZone*> found_;
  std::vector<std::unique_ptr<DefinedZone>> defined_;
  WorkBudget budget_;  // for all the feed's own zones together; each has a share of its own
};

}  // namespace velmot::calendar::ical
