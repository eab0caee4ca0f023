/*
 * Checks integer addition and subtraction that stop at the limit of their type instead of wrapping
 * around.
 */
#include "os/saturating.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velmot::os {
namespace {

constexpr std::uint64_t kMax = UINT64_MAX;

TEST(Saturating, AddStopsAtTheLargestValue) {
  EXPECT_EQ(add_saturating<std::uint64_t>(1, 2), 3u);
  // This sum reaches the limit exactly; the next one would pass it by one and wrap to 0.
  EXPECT_EQ(add_saturating<std::uint64_t>(kMax - 1, 1), kMax);
  EXPECT_EQ(add_saturating<std::uint64_t>(kMax - 1, 2), kMax);
  EXPECT_EQ(add_saturating<std::uint64_t>(kMax, kMax), kMax);
  // The limit is that of the chosen type, here 32 bits.
  EXPECT_EQ(add_saturating<std::uint32_t>(UINT32_MAX, 1), UINT32_MAX);
}

TEST(Saturating, SignedAddStopsAtBothEnds) {
  EXPECT_EQ(add_saturating<std::int64_t>(-5, 3), -2);
  EXPECT_EQ(add_saturating<std::int64_t>(INT64_MAX - 1, 2), INT64_MAX);
  EXPECT_EQ(add_saturating<std::int64_t>(INT64_MIN + 1, -2), INT64_MIN);
  // Operands of opposite sign cannot overflow, so the exact sum must come out.
  EXPECT_EQ(add_saturating<std::int64_t>(INT64_MIN, INT64_MAX), -1);
}

TEST(Saturating, SubtractStopsAtZero) {
  EXPECT_EQ(subtract_saturating<std::uint64_t>(5, 3), 2u);
  EXPECT_EQ(subtract_saturating<std::uint64_t>(3, 3), 0u);
  // Unsigned 3 - 5 would wrap to a huge number.
  EXPECT_EQ(subtract_saturating<std::uint64_t>(3, 5), 0u);
}

}  // namespace
}  // namespace velmot::os
