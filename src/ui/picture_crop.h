// How a poster or cover fills its card's slot: scaled by one factor, just enough to cover the
// whole slot, and cut at the centre along the side that is too long, as media libraries show
// posters. A picture is never stretched.
#pragma once

#include <optional>

namespace velmot::ui {

// A rectangle of the source picture, in its pixels (fractions where the cut falls inside one).
struct SourceRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SourceRect&) const = default;
};

// The part of a `source_width` x `source_height` picture that fills a `slot_width` x
// `slot_height` slot with the picture's proportions kept; nothing when either has no area.
std::optional<SourceRect> centre_crop(int source_width, int source_height, int slot_width, int slot_height);

}  // namespace velmot::ui
