#include "calendar/zones/system_local_zone.h"

#include <string_view>

#include "os/os.h"

namespace velmot::calendar::zones {
namespace {

class FixedUtc final : public TimeZone {
 public:
  std::int32_t offset_at(std::int64_t) const override { return 0; }
  LocalMapping map_local(const CivilDateTime& wall) const override {
    const std::int64_t t = seconds_from_civil(wall);
    return {LocalKind::unique, t, t};
  }
  std::string name() const override { return "UTC"; }
  std::optional<std::int64_t> next_transition(std::int64_t) const override { return std::nullopt; }
};

const TimeZone& utc() {
  static const FixedUtc fixed;
  const TimeZone* zone = find_zone("Etc/UTC");
  return zone ? *zone : fixed;
}

}  // namespace

// TZ names a database zone, optionally after a ':'. Unset, or anything else (a POSIX rule text,
// a path, an unknown name), is UTC. Read on every call, so a changed TZ takes effect at once.
const TimeZone& system_local_zone() {
  const os::EnvValue tz = os::get_env("TZ");
  if (tz.kind != os::EnvKind::set) return utc();
  std::string_view name = tz.value;
  if (!name.empty() && name.front() == ':') name.remove_prefix(1);
  const TimeZone* zone = find_zone(name);
  return zone ? *zone : utc();
}

}  // namespace velmot::calendar::zones
