// Arithmetic on millisecond times and counts: additions stop at the largest value and
// subtractions at 0, so no time wraps around.
#pragma once

#include <concepts>
#include <limits>

namespace velmot::os {

template <std::unsigned_integral T>
constexpr T add_saturating(T a, T b) {
  return b > std::numeric_limits<T>::max() - a ? std::numeric_limits<T>::max() : static_cast<T>(a + b);
}

// Signed times (negative before 1970) stop at either end of the range.
template <std::signed_integral T>
constexpr T add_saturating(T a, T b) {
  if (b > 0 && a > std::numeric_limits<T>::max() - b) return std::numeric_limits<T>::max();
  if (b < 0 && a < std::numeric_limits<T>::min() - b) return std::numeric_limits<T>::min();
  return static_cast<T>(a + b);
}

template <std::unsigned_integral T>
constexpr T subtract_saturating(T a, T b) {
  return b > a ? T{0} : static_cast<T>(a - b);
}

}  // namespace velmot::os
