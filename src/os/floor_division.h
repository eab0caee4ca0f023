// Integer division and remainder rounded toward negative infinity: a negative screen coordinate
// lands in the pixel, and an instant before the epoch on the day (or week, or period), that
// holds it. `b` is positive.
#pragma once

#include <cstdint>

namespace velmot::os {

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return a % b != 0 && (a < 0) != (b < 0) ? q - 1 : q;
}

constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

}  // namespace velmot::os
