// Time zones: the embedded IANA database and the computer's own local zone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/zones/civil_time.h"

namespace velmot::calendar::zones {

// How a wall time maps to instants. Unique: `earlier` == `later`. Skipped (clocks went forward):
// no instant; `earlier` and `later` are the wall time read with the offsets before and after the
// jump (so here `earlier` is the larger number: 02:30 in Berlin on the day summer time begins
// gives 01:30Z and 00:30Z). Repeated (clocks went back): both instants.
enum class LocalKind { unique, skipped, repeated };
struct LocalMapping {
  LocalKind kind = LocalKind::unique;
  std::int64_t earlier = 0;  // seconds since the Unix epoch
  std::int64_t later = 0;
};

class TimeZone {
 public:
  virtual ~TimeZone() = default;
  // UTC offset in seconds east of Greenwich at an instant (seconds since the Unix epoch).
  virtual std::int32_t offset_at(std::int64_t unix_seconds) const = 0;
  virtual LocalMapping map_local(const CivilDateTime& wall) const = 0;
  virtual std::string name() const = 0;
  // An instant after `unix_seconds` up to which the offset stays as it is at `unix_seconds`
  // (the next transition, or an earlier instant where nothing changes); nothing when the offset
  // never changes again. This default claims a change at every whole hour.
  virtual std::optional<std::int64_t> next_transition(std::int64_t unix_seconds) const;
};

// A zone of the embedded database by its exact, case-sensitive identifier; alias links count.
// The zones live as long as the process. nullptr when unknown.
const TimeZone* find_zone(std::string_view iana_name);
// The same, by an identifier written in any letter case ("europe/lisbon").
const TimeZone* find_zone_ignoring_case(std::string_view iana_name);
// The version of the embedded database, such as "2025b".
std::string_view zone_database_version();

// The computer's local zone: on Windows the system's own conversions; on Linux from TZ. A test
// or `velmot-inspect --zone` may name a database zone instead (nullptr restores the default).
const TimeZone& local_zone();
void set_local_zone_override(const TimeZone* zone);

}  // namespace velmot::calendar::zones
