// One paint of the panel as a list of drawing steps in the order they are drawn, so that the
// window only carries them out and every position, colour and length is decided here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ui/panel_layout.h"
#include "ui/panel_snapshot.h"

namespace velmot::ui {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A filled rectangle from (left, top) to (right, bottom), right and bottom excluded.
struct FillStep {
  int left, top, right, bottom;
  Rgb color;
  bool operator==(const FillStep&) const = default;
};
struct TextStep {
  int x, y;
  std::string text;  // cut to `max` UTF-16 units when drawn
  Rgb color;
  std::size_t max;
  bool operator==(const TextStep&) const = default;
};
// An image file stretched to the rectangle; nothing when the file cannot be loaded.
struct ImageStep {
  std::string path;
  int x, y, width, height;
  bool operator==(const ImageStep&) const = default;
};
// A 112 x 4 track with a fill of progress_fill_width(percent).
struct ProgressStep {
  int x, y;
  unsigned percent;
  bool operator==(const ProgressStep&) const = default;
};
using PaintStep = std::variant<FillStep, TextStep, ImageStep, ProgressStep>;

// Turns a time into the local date-time text of format_date_time.
using DateTimeText = std::function<std::string(std::uint64_t ms)>;

std::vector<PaintStep> compose_panel(const PanelSnapshot& snapshot, const PanelOffsets& offsets,
                                     const DateTimeText& local_date_time);

}  // namespace velmot::ui
