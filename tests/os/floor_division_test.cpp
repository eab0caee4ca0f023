/*
 * Checks floored 64-bit division and its remainder against one table of signed cases.
 */
#include "os/floor_division.h"

#include <gtest/gtest.h>

namespace velmot::os {
namespace {

TEST(FloorDivision, RoundsTowardNegativeInfinity) {
  struct Case {
    std::int64_t a, b, quotient, remainder;
  };
  // For -7 and 3 the quotient rounds down to -3, leaving 2, since -3 * 3 + 2 = -7.
  const Case cases[] = {
      {7, 3, 2, 1}, {-7, 3, -3, 2}, {-6, 3, -2, 0}, {0, 5, 0, 0}, {-1, 86400, -1, 86399}, {86400, 86400, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(floor_div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
    EXPECT_EQ(floor_mod(c.a, c.b), c.remainder) << c.a << " % " << c.b;
  }
}

}  // namespace
}  // namespace velmot::os
