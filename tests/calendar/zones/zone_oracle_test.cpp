// Every zone of the embedded database against Python's zoneinfo over the system's zone files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "calendar/zones/time_zone.h"
#include "calendar/zones/tzdb_data.h"
#include "test_support/temp_dir.h"

namespace velmot::calendar::zones {
namespace {

// The sample instants of zone_oracle.py.
struct Range {
  std::int64_t start, end, step;
};
// The ends are exclusive and the second range starts where the first stops, at 2038-01-01. Steps
// are about 7 days up to there and 29 days from there to 2100.
constexpr Range kRanges[] = {{0, 2145916800, 616637}, {2145916800, 4102444800, 2509201}};

// Hands the zone names to the Python script through one file and reads its answers from another; a
// failed run gives an empty text.
std::string expected_table(const test_support::TempDir& dir) {
  const std::string names = dir.file("names.txt");
  const std::string table = dir.file("expected.txt");
  {
    // The inner block closes the file, so the names are fully written before the script starts.
    std::ofstream out(names);
    for (const EmbeddedZone& z : embedded_zones()) out << z.name << '\n';
  }
  const std::string command =
      std::string(VELMOT_PYTHON3) + " " + VELMOT_ZONE_ORACLE + " " + VELMOT_ZONEINFO_DIR + " " + names + " " + table;
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(table);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Fold 0 is the offset before a change and fold 1 the one after. Clocks going back from 7200 to
// 3600 repeat an hour; 3600 to 7200 skips one.
LocalKind kind_from_folds(std::int32_t fold0, std::int32_t fold1) {
  if (fold0 == fold1) return LocalKind::unique;
  return fold0 > fold1 ? LocalKind::repeated : LocalKind::skipped;
}

TEST(ZoneOracle, EveryZoneMatchesPythonZoneinfo) {
  test_support::TempDir dir;
  std::istringstream table(expected_table(dir));
  ASSERT_TRUE(table.good());

  const TimeZone* zone = nullptr;
  std::string name;
  int zones = 0, transitions = 0, walls = 0;
  std::string tag;
  // A Z line picks the zone, and the O, T and W lines after it are about that zone.
  while (table >> tag) {
    if (tag == "Z") {
      table >> name;
      zone = find_zone(name);
      ASSERT_NE(zone, nullptr) << name;
      ++zones;
    } else if (tag == "O") {
      std::string line;
      // The number of runs varies, so the line is cut out first; reading on from the table would
      // run into the next tag.
      std::getline(table, line);
      std::istringstream runs(line);
      std::int32_t want = 0;
      long count = 0;
      // Runs are pairs of offset and count: "3600 12 7200 30" stands for 12 samples at 3600, then
      // 30 at 7200. They carry on across both ranges.
      runs >> want >> count;
      for (const Range& r : kRanges) {
        for (std::int64_t t = r.start; t < r.end; t += r.step) {
          ASSERT_GT(count, 0) << name;
          ASSERT_EQ(zone->offset_at(t), want) << name << " at " << t;
          // After the last run the count stays 0, so one sample too many fails the check above.
          if (--count == 0) runs >> want >> count;
        }
      }
    } else if (tag == "T") {
      std::int64_t at;
      std::int32_t before, after;
      table >> at >> before >> after;
      // Checking the second before as well pins the change to the exact second.
      ASSERT_EQ(zone->offset_at(at - 1), before) << name << " before " << at;
      ASSERT_EQ(zone->offset_at(at), after) << name << " at " << at;
      ++transitions;
    } else if (tag == "W") {
      std::int64_t w;
      std::int32_t fold0, fold1;
      table >> w >> fold0 >> fold1;
      const LocalMapping m = zone->map_local(civil_from_seconds(w));
      ASSERT_EQ(m.kind, kind_from_folds(fold0, fold1)) << name << " wall " << w;
      ASSERT_EQ(m.earlier, w - fold0) << name << " wall " << w;
      ASSERT_EQ(m.later, w - fold1) << name << " wall " << w;
      ++walls;
    } else {
      FAIL() << "unexpected line " << tag;
    }
  }
  // The counts catch an empty or shortened table, which the loop would pass with few checks or
  // none.
  EXPECT_EQ(zones, static_cast<int>(embedded_zones().size()));
  // A database with daylight time everywhere it had it: many thousands of changes.
  EXPECT_GT(transitions, 20000);
  EXPECT_GT(walls, 5 * 20000 / 2);
}

}  // namespace
}  // namespace velmot::calendar::zones
