// One paint of the panel as a list of drawing steps in the order they are drawn, so that the
// window only carries them out and every position, colour and length is decided here. The
// steps are composed in layout units and then scaled to the pixels of the panel's DPI.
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
  int right;  // clipped here: the edge of its card or column
  bool operator==(const TextStep&) const = default;
};
// An image file filling the rectangle, its proportions kept (centre_crop); nothing when the file
// cannot be loaded.
struct ImageStep {
  std::string path;
  int x, y, width, height;
  bool operator==(const ImageStep&) const = default;
};
// A track with a fill of progress_fill_width(percent, width).
struct ProgressStep {
  int x, y, width, height;
  unsigned percent;
  bool operator==(const ProgressStep&) const = default;
};
using PaintStep = std::variant<FillStep, TextStep, ImageStep, ProgressStep>;

// Turns a time into the local date-time text of format_date_time.
using DateTimeText = std::function<std::string(std::uint64_t ms)>;

// The steps in layout units.
std::vector<PaintStep> compose_panel(const PanelSnapshot& snapshot, const PanelOffsets& offsets,
                                     const DateTimeText& local_date_time);

// The steps in pixels at `dpi`. The edges of filled rectangles and the clip edges of texts are
// scaled each, so what touches or nests in units still does; images and progress bars keep a
// size of their own that does not depend on the slot (one scaled poster serves every slot).
std::vector<PaintStep> scale_steps(std::vector<PaintStep> steps, int dpi);

// The size of a card's picture in units.
struct PictureSize {
  int width, height;
};
inline constexpr PictureSize kPosterSize{112, 112};
inline constexpr PictureSize kCoverSize{96, 116};

}  // namespace velmot::ui
