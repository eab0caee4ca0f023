#include "os/display_scale.h"

#include <algorithm>
#include <cstdint>

#include "os/floor_division.h"

namespace velmot::os {

int scaled(int units, int dpi) {
  // Flooring matters below zero: -1 unit at 192 DPI is (-192 + 48) / 96 = -1.5, so -2, where
  // truncation would give -1.
  return static_cast<int>(floor_div(static_cast<std::int64_t>(units) * dpi + kBaseDpi / 2, kBaseDpi));
}

int units_at(int pixels, int dpi) {
  // scaled(u) <= p  <=>  u * dpi + 48 < 96 * (p + 1)  <=>  u * dpi <= 96 * p + 47.
  return static_cast<int>(floor_div(static_cast<std::int64_t>(kBaseDpi) * pixels + kBaseDpi / 2 - 1, dpi));
}

int fitting_dpi(int width, int height, int frame, int margin, const ScreenRect& area, int monitor_dpi) {
  for (int dpi = monitor_dpi; dpi > kMinimumDpi; --dpi) {
    // The frame is already in pixels and stays unscaled while the DPI falls.
    const int outer_width = scaled(width, dpi) + 2 * frame + 2 * scaled(margin, dpi);
    const int outer_height = scaled(height, dpi) + 2 * frame + 2 * scaled(margin, dpi);
    if (outer_width <= area.width() && outer_height <= area.height()) return dpi;
  }
  return std::min(monitor_dpi, kMinimumDpi);
}

TaskbarEdge taskbar_edge(const ScreenRect& monitor, const ScreenRect& work) {
  // With bars docked at several edges the first match in this order wins.
  if (work.top > monitor.top) return TaskbarEdge::top;
  if (work.left > monitor.left) return TaskbarEdge::left;
  if (work.right < monitor.right) return TaskbarEdge::right;
  return TaskbarEdge::bottom;
}

WindowPlacement place_by_notification_area(int width, int height, int frame, int margin, const ScreenRect& monitor,
                                           const ScreenRect& work, int monitor_dpi) {
  WindowPlacement p;
  p.dpi = fitting_dpi(width, height, frame, margin, work, monitor_dpi);
  p.width = scaled(width, p.dpi) + 2 * frame;
  p.height = scaled(height, p.dpi) + 2 * frame;
  const int gap = scaled(margin, p.dpi);
  const TaskbarEdge edge = taskbar_edge(monitor, work);
  p.x = edge == TaskbarEdge::left ? work.left + gap : work.right - gap - p.width;
  p.y = edge == TaskbarEdge::top ? work.top + gap : work.bottom - gap - p.height;
  // A window too large for the work area would start beyond its left or top edge; it then
  // overhangs at the right or bottom.
  p.x = std::max(p.x, work.left);
  p.y = std::max(p.y, work.top);
  return p;
}

int font_height_at_dpi(int height, int font_dpi, int dpi) {
  if (font_dpi <= 0) font_dpi = kBaseDpi;
  const std::int64_t scaled_height = (std::int64_t{height < 0 ? -height : height} * dpi * 2 + font_dpi) / (2 * font_dpi);
  const int magnitude = static_cast<int>(std::max<std::int64_t>(1, scaled_height));
  return height < 0 ? -magnitude : magnitude;
}

int panel_font_height(int message_height, int dpi) {
  // A cell height (positive) is taken as an em of three quarters of it, as Segoe UI's is.
  const int em = message_height < 0 ? -message_height : message_height * 3 / 4;
  return -std::max(1, std::min(em, scaled(kTextEm, dpi)));
}

}  // namespace velmot::os
