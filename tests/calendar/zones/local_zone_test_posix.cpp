/*
 * Checks which zone local_zone() picks from TZ and that an override goes before it. TZ changes
 * between rows within one process, so each call has to follow the present value and not one
 * remembered from an earlier row.
 */
#include <gtest/gtest.h>

#include "calendar/zones/time_zone.h"
#include "os/os.h"

namespace velmot::calendar::zones {
namespace {

// Sets TZ for one test and puts the previous value back.
class ScopedTz {
 public:
  // The old value is read in the initializer, before the body overwrites it.
  explicit ScopedTz(std::optional<std::string> value) : saved_(os::get_env("TZ")) {
    EXPECT_TRUE(os::set_env("TZ", value).ok());
  }
  // An unset TZ is removed again and not set to empty text.
  ~ScopedTz() { (void)os::set_env("TZ", saved_.kind == os::EnvKind::set ? std::optional(saved_.value) : std::nullopt); }

 private:
  os::EnvValue saved_;
};

struct TzCase {
  const char* name;
  std::optional<std::string> tz;
  std::int32_t winter_offset;
  std::int32_t summer_offset;
};

// From "Unset" on, the rows expect UTC. Rule text is not read as a rule here: CET-1CEST would
// otherwise give 3600 and 7200.
const TzCase kTzCases[] = {
    {"IanaName", "Europe/Berlin", 3600, 7200},
    {"LeadingColon", ":America/New_York", -18000, -14400},
    {"Alias", "US/Pacific", -28800, -25200},
    {"Unset", std::nullopt, 0, 0},
    {"Empty", "", 0, 0},
    {"UnknownName", "Europe/Atlantis", 0, 0},
    {"PosixRuleText", "CET-1CEST,M3.5.0,M10.5.0/3", 0, 0},
    {"WrongCase", "europe/berlin", 0, 0},
};

TEST(LocalZonePosix, ComesFromTz) {
  const std::int64_t winter = seconds_from_civil({{2024, 1, 15}, 12, 0, 0});
  const std::int64_t summer = seconds_from_civil({{2024, 7, 15}, 12, 0, 0});
  for (const TzCase& c : kTzCases) {
    ScopedTz tz(c.tz);
    EXPECT_EQ(local_zone().offset_at(winter), c.winter_offset) << c.name;
    EXPECT_EQ(local_zone().offset_at(summer), c.summer_offset) << c.name;
  }
}

TEST(LocalZonePosix, OverrideWinsOverTz) {
  ScopedTz tz("Europe/Berlin");
  set_local_zone_override(find_zone("Asia/Kolkata"));
  EXPECT_EQ(local_zone().offset_at(0), 19800);
  // The override outlasts the test unless cleared; with null, TZ counts again.
  set_local_zone_override(nullptr);
  EXPECT_EQ(local_zone().offset_at(0), 3600);
}

}  // namespace
}  // namespace velmot::calendar::zones
