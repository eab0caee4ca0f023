/*
 * Checks two searches that know a zone only through a function from instant to offset: one maps a
 * wall time to its instants, the other finds the next change of offset. The first is compared with
 * the zone's own map_local, the second with a made-up zone that changes once.
 */
#include "calendar/zones/local_mapping.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "calendar/zones/time_zone.h"

namespace velmot::calendar::zones {
namespace {

struct OffsetsCase {
  const char* zone;
  CivilDateTime wall;
};

// Unique, skipped and repeated wall times, a half-hour change and a skipped day.
const OffsetsCase kOffsetsCases[] = {
    {"Europe/Berlin", {{2024, 1, 15}, 12, 0, 0}},      {"Europe/Berlin", {{2024, 3, 31}, 2, 30, 0}},
    {"Europe/Berlin", {{2024, 3, 31}, 2, 0, 0}},       {"Europe/Berlin", {{2024, 3, 31}, 3, 0, 0}},
    {"Europe/Berlin", {{2024, 10, 27}, 2, 0, 0}},      {"Europe/Berlin", {{2024, 10, 27}, 2, 59, 59}},
    {"Europe/Berlin", {{2024, 10, 27}, 3, 0, 0}},      {"America/New_York", {{2024, 11, 3}, 1, 30, 0}},
    {"Australia/Lord_Howe", {{2024, 4, 7}, 1, 45, 0}}, {"Pacific/Apia", {{2011, 12, 30}, 12, 0, 0}},
};

// A zone known only by its offsets maps every wall time as the full database zone does.
TEST(LocalMappingFromOffsets, AgreesWithTheZonesOwnTransitions) {
  for (const OffsetsCase& c : kOffsetsCases) {
    const TimeZone* zone = find_zone(c.zone);
    ASSERT_NE(zone, nullptr) << c.zone;
    const LocalMapping want = zone->map_local(c.wall);
    // The lambda hides everything but offset_at, so the kind and both instants have to be derived
    // from offsets alone.
    const LocalMapping got = map_local_time_from_offsets(c.wall, [zone](std::int64_t t) { return zone->offset_at(t); });
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(seconds_from_civil(c.wall)));
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.earlier, want.earlier);
    EXPECT_EQ(got.later, want.later);
  }
}

TEST(NextOffsetChange, FindsTheChangeToTheSecondWithinTheScanDistance) {
  const std::int64_t change = 1'711'846'800;  // 2024-03-31 01:00:00 UTC
  const OffsetAt offsets = [change](std::int64_t t) { return t < change ? 3600 : 7200; };
  // The answer is the first second that has the new offset, not the last with the old one.
  EXPECT_EQ(next_offset_change(change - 1, offsets), change);
  EXPECT_EQ(next_offset_change(change - 2 * kLocalSearchSeconds, offsets), change);
  // The search looks strictly after its start, so a caller can pass the last answer back in and
  // move on.
  EXPECT_EQ(next_offset_change(change, offsets), std::nullopt);
  // No answer means no change within the scan distance, not that the offset stays the same for
  // good: the change here is still ahead.
  EXPECT_EQ(next_offset_change(change - 3 * kLocalSearchSeconds, offsets), std::nullopt);
}

}  // namespace
}  // namespace velmot::calendar::zones
