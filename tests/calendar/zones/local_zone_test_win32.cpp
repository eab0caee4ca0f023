// The computer's local zone answers through the system's own conversions. Under Wine the
// system zone follows TZ (ctest sets America/New_York for this program). Wine keeps only recent
// rules only, so the comparison starts in 2010.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "calendar/zones/calendar_time.h"
#include "calendar/zones/time_zone.h"

namespace velmot::calendar::zones {
namespace {

// The database zone that keeps the same clock as a Windows zone.
const TimeZone* database_twin(const std::string& windows_name) {
  for (const WindowsZoneName& row : kWindowsZoneNames) {
    if (row.windows_name == windows_name) return find_zone(row.iana_name);
  }
  static const std::map<std::string, std::string> kMore = {
      {"Greenwich Standard Time", "Atlantic/Reykjavik"},
      {"UTC", "Etc/UTC"},
      {"Coordinated Universal Time", "Etc/UTC"},
      {"Central Europe Standard Time", "Europe/Budapest"},
  };
  const auto it = kMore.find(windows_name);
  return it == kMore.end() ? nullptr : find_zone(it->second);
}

std::vector<std::int64_t> transitions(const TimeZone& zone, std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> out;
  constexpr std::int64_t kStep = 6 * 3600;
  for (std::int64_t t = from; t < to; t += kStep) {
    if (zone.offset_at(t) == zone.offset_at(t + kStep)) continue;
    std::int64_t lo = t, hi = t + kStep;
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (zone.offset_at(mid) == zone.offset_at(t) ? lo : hi) = mid;
    }
    out.push_back(hi);
  }
  return out;
}

class LocalZoneWin32 : public testing::Test {
 protected:
  void SetUp() override {
    set_local_zone_override(nullptr);
    twin_ = database_twin(local_zone().name());
    if (!twin_) GTEST_SKIP() << "no database twin for " << local_zone().name();
  }
  const TimeZone* twin_ = nullptr;
};

TEST_F(LocalZoneWin32, OffsetsMatchTheDatabase) {
  const TimeZone& local = local_zone();
  const std::int64_t from = seconds_from_civil({{2010, 1, 1}, 0, 0, 0});
  const std::int64_t to = seconds_from_civil({{2036, 1, 1}, 0, 0, 0});
  for (std::int64_t t = from; t < to; t += 3 * 86400 + 3599) {
    ASSERT_EQ(local.offset_at(t), twin_->offset_at(t)) << local.name() << " at " << t;
  }
  for (std::int64_t t : transitions(*twin_, from, to)) {
    ASSERT_EQ(local.offset_at(t - 1), twin_->offset_at(t - 1)) << t;
    ASSERT_EQ(local.offset_at(t), twin_->offset_at(t)) << t;
  }
}

TEST_F(LocalZoneWin32, SkippedAndRepeatedWallTimesMatchTheDatabase) {
  const TimeZone& local = local_zone();
  const std::int64_t from = seconds_from_civil({{2024, 1, 1}, 0, 0, 0});
  const std::int64_t to = seconds_from_civil({{2027, 1, 1}, 0, 0, 0});
  for (std::int64_t t : transitions(*twin_, from, to)) {
    const std::int32_t a = twin_->offset_at(t - 1), b = twin_->offset_at(t);
    for (std::int64_t w : {t + std::min(a, b) - 1, t + (a + b) / 2, t + std::max(a, b)}) {
      const LocalMapping want = twin_->map_local(civil_from_seconds(w));
      const LocalMapping got = local.map_local(civil_from_seconds(w));
      EXPECT_EQ(got.kind, want.kind) << w;
      EXPECT_EQ(got.earlier, want.earlier) << w;
      EXPECT_EQ(got.later, want.later) << w;
    }
  }
  // A floating time in the skipped hour has no instant in the local zone.
  if (twin_ == find_zone("America/New_York")) {
    DateValue skipped{DateValue::Kind::floating, {{2024, 3, 10}, 2, 30, 0}, ""};
    EXPECT_EQ(to_instant(skipped, std::nullopt), std::nullopt);
    DateValue repeated{DateValue::Kind::floating, {{2024, 11, 3}, 1, 30, 0}, ""};
    EXPECT_EQ(to_instant(repeated, std::nullopt), 1730611800000);  // 05:30Z, the first one
  }
}

}  // namespace
}  // namespace velmot::calendar::zones
