#include "ui/picture_crop.h"

namespace velmot::ui {

std::optional<SourceRect> centre_crop(int source_width, int source_height, int slot_width, int slot_height) {
  if (source_width <= 0 || source_height <= 0 || slot_width <= 0 || slot_height <= 0) return std::nullopt;
  const double sw = source_width, sh = source_height;
  // The slot's shape in the source's pixels, as large as the source allows.
  const double slot_aspect = static_cast<double>(slot_width) / slot_height;
  if (sw / sh > slot_aspect) {
    const double width = sh * slot_aspect;  // too wide: the sides are cut
    return SourceRect{(sw - width) / 2, 0, width, sh};
  }
  const double height = sw / slot_aspect;  // too tall (or the slot's shape): top and bottom
  return SourceRect{0, (sh - height) / 2, sw, height};
}

}  // namespace velmot::ui
