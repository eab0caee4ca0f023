/*
 * Finds zones of the embedded database by name and picks the local zone. Both lookups search the
 * embedded name table and hand the entry to one shared cache, which parses its bytes on the first
 * request and keeps ownership of the zone. A zone then answers from its parsed rules, with far
 * instants clamped first. The local zone is the override if one is set and the system's own
 * otherwise, decided anew on each call.
 */
#include "calendar/zones/time_zone.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "calendar/zones/local_mapping.h"
#include "calendar/zones/system_local_zone.h"
#include "calendar/zones/tzdb_data.h"
#include "calendar/zones/tzif.h"

namespace velmot::calendar::zones {
namespace {

// Instants this far from the epoch (about 317,000 years) are read as the nearest one, which
// keeps every civil-time computation inside its range.
constexpr std::int64_t kInstantLimit = 10'000'000'000'000;

std::int64_t clamp_instant(std::int64_t t) { return std::clamp(t, -kInstantLimit, kInstantLimit); }

class TzifZone final : public TimeZone {
 public:
  TzifZone(std::string name, TzifRules rules) : name_(std::move(name)), rules_(std::move(rules)) {}

  std::int32_t offset_at(std::int64_t unix_seconds) const override {
    return rules_.offset_at(clamp_instant(unix_seconds));
  }
  LocalMapping map_local(const CivilDateTime& wall) const override {
    return map_local_time(
        wall, [this](std::int64_t t) { return offset_at(t); },
        [this](std::int64_t t) { return rules_.next_transition(clamp_instant(t)); });
  }
  std::string name() const override { return name_; }
  std::optional<std::int64_t> next_transition(std::int64_t unix_seconds) const override {
    // Past the upper limit the answer may not lie after the instant asked about, so a caller that
    // loops must check for progress, as map_local_time does.
    return rules_.next_transition(clamp_instant(unix_seconds));
  }

 private:
  std::string name_;
  TzifRules rules_;
};

// Zones are parsed on first use and kept for the life of the process; the sync worker and the
// user interface may ask at the same time.
class ZoneCache {
 public:
  const TimeZone* get(const EmbeddedZone& entry) {
    std::lock_guard lock(mutex_);
    // The entry goes in empty before parsing, so a zone that fails to parse stays nullptr and is
    // not tried again. The key is a view of the table's name, which must outlive the map.
    auto [it, inserted] = zones_.try_emplace(entry.name);
    if (inserted) {
      const std::span<const unsigned char> bytes = embedded_zone_bytes().subspan(entry.offset, entry.size);
      Result<TzifRules> rules = parse_tzif(bytes);
      if (rules) it->second = std::make_unique<TzifZone>(std::string(entry.name), std::move(*rules));
    }
    return it->second.get();
  }

 private:
  std::mutex mutex_;
  std::map<std::string_view, std::unique_ptr<TimeZone>> zones_;
};

ZoneCache& zone_cache() {
  static ZoneCache cache;
  return cache;
}

// Not owned: the zone must outlive its use here, as those from find_zone do.
std::atomic<const TimeZone*> g_local_override{nullptr};

}  // namespace

std::optional<std::int64_t> TimeZone::next_transition(std::int64_t unix_seconds) const {
  // The remainder is negative before the epoch, where dropping it already rounds up: -5000 gives
  // -3600, while 5000 gives 7200.
  return unix_seconds - unix_seconds % 3600 + (unix_seconds % 3600 < 0 ? 0 : 3600);
}

const TimeZone* find_zone(std::string_view iana_name) {
  const std::span<const EmbeddedZone> zones = embedded_zones();
  const auto it = std::lower_bound(zones.begin(), zones.end(), iana_name,
                                   [](const EmbeddedZone& z, std::string_view name) { return z.name < name; });
  if (it == zones.end() || it->name != iana_name) return nullptr;
  return zone_cache().get(*it);
}

const TimeZone* find_zone_ignoring_case(std::string_view iana_name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const EmbeddedZone& z : embedded_zones()) {
    // Folding case breaks the table's byte order, hence a linear scan. The size check comes first
    // because std::equal would otherwise read past a shorter `iana_name`.
    if (z.name.size() == iana_name.size() && std::equal(z.name.begin(), z.name.end(), iana_name.begin(),
                                                        [&](char a, char b) { return lower(a) == lower(b); })) {
      return zone_cache().get(z);
    }
  }
  return nullptr;
}

std::string_view zone_database_version() { return embedded_zone_version(); }

const TimeZone& local_zone() {
  const TimeZone* zone = g_local_override.load();
  return zone ? *zone : system_local_zone();
}

void set_local_zone_override(const TimeZone* zone) { g_local_override.store(zone); }

}  // namespace velmot::calendar::zones
