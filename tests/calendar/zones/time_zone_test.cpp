/*
 * Looks zones up by name and checks their answers: the offset at an instant, the instants of a
 * wall time, and the name. Expected instants are worked out from the offsets written in the table,
 * and some dates lie past the stored transitions, where the footer rule has to answer. Zones are
 * compared by address in places, which relies on repeated lookups giving the same object. The
 * local zone override is shared by the whole process, so the test that sets it also clears it.
 */
#include "calendar/zones/time_zone.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmot::calendar::zones {
namespace {

// The earlier offset is the one in force before the change, the later one that after it; for a
// unique time they are equal. In a skipped hour `earlier` is therefore the larger instant: Berlin
// 02:30 on 2024-03-31 gives 01:30 UTC with 3600 but 00:30 UTC with 7200.
struct WallCase {
  const char* name;
  const char* zone;
  CivilDateTime wall;
  LocalKind kind;
  std::int32_t earlier_offset;  // the wall time read with this offset gives `earlier`
  std::int32_t later_offset;
};

const WallCase kWallCases[] = {
    {"BerlinWinter", "Europe/Berlin", {{2024, 1, 15}, 12, 0, 0}, LocalKind::unique, 3600, 3600},
    {"BerlinSkipped", "Europe/Berlin", {{2024, 3, 31}, 2, 30, 0}, LocalKind::skipped, 3600, 7200},
    {"BerlinSkipStart", "Europe/Berlin", {{2024, 3, 31}, 2, 0, 0}, LocalKind::skipped, 3600, 7200},
    {"BerlinAfterSkip", "Europe/Berlin", {{2024, 3, 31}, 3, 0, 0}, LocalKind::unique, 7200, 7200},
    {"BerlinBeforeSkip", "Europe/Berlin", {{2024, 3, 31}, 1, 59, 59}, LocalKind::unique, 3600, 3600},
    {"BerlinRepeated", "Europe/Berlin", {{2024, 10, 27}, 2, 30, 0}, LocalKind::repeated, 7200, 3600},
    {"BerlinRepeatStart", "Europe/Berlin", {{2024, 10, 27}, 2, 0, 0}, LocalKind::repeated, 7200, 3600},
    {"BerlinAfterRepeat", "Europe/Berlin", {{2024, 10, 27}, 3, 0, 0}, LocalKind::unique, 3600, 3600},
    {"NewYorkSkipped", "America/New_York", {{2024, 3, 10}, 2, 30, 0}, LocalKind::skipped, -18000, -14400},
    {"NewYorkRepeated", "America/New_York", {{2024, 11, 3}, 1, 30, 0}, LocalKind::repeated, -14400, -18000},
    {"NewYorkSummer", "America/New_York", {{2024, 7, 4}, 9, 0, 0}, LocalKind::unique, -14400, -14400},
    // Past the table (2037), from the footer: second Sunday of March and first of November 2100.
    {"NewYork2100Skipped", "America/New_York", {{2100, 3, 14}, 2, 15, 0}, LocalKind::skipped, -18000, -14400},
    {"NewYork2100Repeated", "America/New_York", {{2100, 11, 7}, 1, 15, 0}, LocalKind::repeated, -14400, -18000},
    {"Berlin2100Skipped", "Europe/Berlin", {{2100, 3, 28}, 2, 15, 0}, LocalKind::skipped, 3600, 7200},
    // Samoa skipped all of 30 December 2011 going from -10 h to +14 h.
    {"ApiaSkippedDay", "Pacific/Apia", {{2011, 12, 30}, 12, 0, 0}, LocalKind::skipped, -36000, 50400},
    // Lord Howe Island moves its clocks by half an hour.
    {"LordHoweRepeated", "Australia/Lord_Howe", {{2024, 4, 7}, 1, 45, 0}, LocalKind::repeated, 39600, 37800},
    // Changes that older releases of the database do not hold (2025b put each an hour off).
    {"VancouverStaysOnDaylightTime", "America/Vancouver", {{2026, 12, 22}, 9, 0, 0}, LocalKind::unique, -25200, -25200},
    {"EdmontonStaysOnDaylightTime", "America/Edmonton", {{2026, 12, 22}, 9, 0, 0}, LocalKind::unique, -21600, -21600},
    {"WinnipegStaysOnDaylightTime", "America/Winnipeg", {{2026, 12, 22}, 9, 0, 0}, LocalKind::unique, -18000, -18000},
    {"HavanaStaysOnDaylightTime", "America/Havana", {{2026, 12, 22}, 9, 0, 0}, LocalKind::unique, -14400, -14400},
    {"CasablancaDropsTheExtraHour", "Africa/Casablanca", {{2026, 12, 22}, 9, 0, 0}, LocalKind::unique, 0, 0},
};

TEST(TimeZone, MapsWallTimesAroundChanges) {
  for (const WallCase& c : kWallCases) {
    const TimeZone* zone = find_zone(c.zone);
    ASSERT_NE(zone, nullptr) << c.name;
    const LocalMapping m = zone->map_local(c.wall);
    // The wall time counted as if it were UTC; taking an offset away gives the real instant.
    const std::int64_t w = seconds_from_civil(c.wall);
    EXPECT_EQ(m.kind, c.kind) << c.name;
    EXPECT_EQ(m.earlier, w - c.earlier_offset) << c.name;
    EXPECT_EQ(m.later, w - c.later_offset) << c.name;
  }
}

TEST(TimeZone, OffsetsFromTheFooterPastTheTable) {
  const TimeZone* ny = find_zone("America/New_York");
  ASSERT_NE(ny, nullptr);
  // 02:00 standard time in New York, five hours behind, is 07:00 UTC.
  const std::int64_t change = seconds_from_civil({{2100, 3, 14}, 7, 0, 0});
  EXPECT_EQ(ny->offset_at(change - 1), -18000);
  EXPECT_EQ(ny->offset_at(change), -14400);
  const TimeZone* sydney = find_zone("Australia/Sydney");
  ASSERT_NE(sydney, nullptr);
  // January is summer in Sydney, so the larger offset, 11 hours, belongs to it and 10 hours to
  // July.
  EXPECT_EQ(sydney->offset_at(seconds_from_civil({{2150, 1, 1}, 0, 0, 0})), 39600);
  EXPECT_EQ(sydney->offset_at(seconds_from_civil({{2150, 7, 1}, 0, 0, 0})), 36000);
}

TEST(TimeZone, FarWallTimesAreAnswered) {
  const TimeZone* berlin = find_zone("Europe/Berlin");
  ASSERT_NE(berlin, nullptr);
  // The last year is close to the largest 32-bit int, so day and second counts have to be worked
  // out in 64 bits.
  for (int year : {-400000, 1, 9999, 400000, 2'000'000'000}) {
    const LocalMapping m = berlin->map_local({{year, 3, 31}, 2, 30, 0});
    // Only an upper bound: a unique time gives 0 and a skipped one a negative difference.
    EXPECT_LE(m.later - m.earlier, 7200) << year;
  }
}

TEST(TimeZone, NamesAreExactAndAliasesCount) {
  const TimeZone* berlin = find_zone("Europe/Berlin");
  ASSERT_NE(berlin, nullptr);
  EXPECT_EQ(berlin->name(), "Europe/Berlin");
  // A second lookup returns the same object, not an equal copy.
  EXPECT_EQ(find_zone("Europe/Berlin"), berlin);
  // Wrong case, a trailing space and names that look like paths are all unknown; nothing is
  // trimmed or folded.
  for (const char* unknown : {"europe/berlin", "Europe/Berlin ", "", "Mars/Olympus_Mons", "posix/UTC", "right/UTC",
                              "localtime", "../zoneinfo/UTC"}) {
    EXPECT_EQ(find_zone(unknown), nullptr) << unknown;
  }
  const std::pair<const char*, const char*> aliases[] = {
      {"US/Eastern", "America/New_York"},
      {"Asia/Calcutta", "Asia/Kolkata"},
      {"Europe/Kiev", "Europe/Kyiv"},
      {"UTC", "Etc/UTC"},
      {"GB", "Europe/London"},
  };
  for (const auto& [alias, target] : aliases) {
    const TimeZone* a = find_zone(alias);
    const TimeZone* b = find_zone(target);
    ASSERT_NE(a, nullptr) << alias;
    ASSERT_NE(b, nullptr) << target;
    // An alias keeps the name it was asked for, although its offsets are those of the target.
    EXPECT_EQ(a->name(), alias);
    // 400 samples, about 116 days apart, reaching into 2096. The step is not a whole number of
    // days, so the time of day moves as well.
    for (std::int64_t t = 0; t < 4'000'000'000; t += 10'000'017) {
      ASSERT_EQ(a->offset_at(t), b->offset_at(t)) << alias << " " << t;
    }
  }
}

TEST(TimeZone, DatabaseVersionIsRecorded) {
  const std::string_view v = zone_database_version();
  ASSERT_EQ(v.size(), 5u);
  // Comparing as text works because both sides are four digits long: "2025" sorts after "2024".
  EXPECT_GE(v.substr(0, 4), "2024");
  EXPECT_TRUE(v[4] >= 'a' && v[4] <= 'z');
}

TEST(TimeZone, ConcurrentFirstLookupsAgree) {
  const char* names[] = {"Asia/Tokyo", "America/Sao_Paulo", "Africa/Casablanca", "Pacific/Chatham"};
  std::vector<std::thread> threads;
  // Sized before the threads start, so the outer vector does not move and each thread appends only
  // to its own list.
  std::vector<std::vector<const TimeZone*>> seen(4);
  for (int i = 0; i < 4; ++i) {
    // `i` is captured by value because the loop goes on changing it; the rest is by reference and
    // outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      for (const char* n : names) seen[i].push_back(find_zone(n));
    });
  }
  for (std::thread& t : threads) t.join();
  // Compares addresses, so threads that ask for the same zone at once must end up with one shared
  // object.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(seen[i], seen[0]);
  // Without this, four lists of null pointers would agree too.
  for (const TimeZone* z : seen[0]) EXPECT_NE(z, nullptr);
}

TEST(TimeZone, LocalZoneOverride) {
  const TimeZone* tokyo = find_zone("Asia/Tokyo");
  ASSERT_NE(tokyo, nullptr);
  set_local_zone_override(tokyo);
  // The override is handed back as the very object that was set, not as a copy.
  EXPECT_EQ(&local_zone(), tokyo);
  EXPECT_EQ(local_zone().offset_at(0), 32400);
  // Cleared here so that later tests in the same process do not run in Tokyo time.
  set_local_zone_override(nullptr);
  EXPECT_NE(&local_zone(), tokyo);
}

}  // namespace
}  // namespace velmot::calendar::zones
