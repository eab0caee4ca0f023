#include "os/display_scale.h"

#include <algorithm>
#include <cstdint>

#include "os/floor_division.h"

namespace velmot::os {

int scaled(int units, int dpi) {
  return static_cast<int>(floor_div(static_cast<std::int64_t>(units) * dpi + kBaseDpi / 2, kBaseDpi));
}

int units_at(int pixels, int dpi) {
  // scaled(u) <= p  <=>  u * dpi + 48 < 96 * (p + 1)  <=>  u * dpi <= 96 * p + 47.
  return static_cast<int>(floor_div(static_cast<std::int64_t>(kBaseDpi) * pixels + kBaseDpi / 2 - 1, dpi));
}

int fitting_dpi(int width, int height, int frame, int margin, const ScreenRect& area, int monitor_dpi) {
  for (int dpi = monitor_dpi; dpi > kMinimumDpi; --dpi) {
    const int outer_width = scaled(width, dpi) + 2 * frame + 2 * scaled(margin, dpi);
    const int outer_height = scaled(height, dpi) + 2 * frame + 2 * scaled(margin, dpi);
    if (outer_width <= area.width() && outer_height <= area.height()) return dpi;
  }
  return std::min(monitor_dpi, kMinimumDpi);
}

TaskbarEdge taskbar_edge(const ScreenRect& monitor, const ScreenRect& work) {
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
  p.x = std::max(p.x, work.left);
  p.y = std::max(p.y, work.top);
  return p;
}

std::optional<FontSpec> font_at_dpi(const std::string& default_face, int default_weight, bool scalable, int system_dpi,
                                    const std::string& message_face, int dpi) {
  if (dpi == kBaseDpi && system_dpi == kBaseDpi) return std::nullopt;
  return FontSpec{scalable ? default_face : message_face, std::max(1, scaled(kTextHeight, dpi)),
                  std::max(1, scaled(kTextWidth, dpi)), default_weight};
}

}  // namespace velmot::os
