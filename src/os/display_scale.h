// Lengths in units of 1/96 inch drawn at a display's pixels per inch (its DPI), and where a
// window of such lengths fits a screen's work area. Windows' own scaling is a DPI of 96 for 100 %,
// 120 for 125 %, 144 for 150 % and 192 for 200 %.
#pragma once

#include <optional>
#include <string>

namespace velmot::os {

inline constexpr int kBaseDpi = 96;
// Below half size text is no longer readable: a window that does not fit at this scale is shown
// at it anyway, from the work area's top left corner.
inline constexpr int kMinimumDpi = 48;

// `units` in pixels at `dpi`, rounded to the nearest pixel, halves up; exact at kBaseDpi.
int scaled(int units, int dpi);

// The unit whose pixels at `dpi` hold `pixels`: the largest u with scaled(u, dpi) <= pixels. A
// pixel lies in a region [a, b) of units drawn at `dpi` exactly when its unit does.
int units_at(int pixels, int dpi);

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};

// The largest DPI from `monitor_dpi` down to kMinimumDpi at which `width` x `height` units, with
// `frame` pixels of window frame on each side and `margin` units around the window, fit `area`;
// kMinimumDpi when none does. A monitor below kMinimumDpi keeps its own.
int fitting_dpi(int width, int height, int frame, int margin, const ScreenRect& area, int monitor_dpi);

enum class TaskbarEdge { bottom, top, left, right };

// The edge of `monitor` whose strip the work area leaves to the taskbar; bottom when the work
// area is the whole monitor (a taskbar that hides itself).
TaskbarEdge taskbar_edge(const ScreenRect& monitor, const ScreenRect& work);

struct WindowPlacement {
  int x = 0, y = 0, width = 0, height = 0;  // the window in screen pixels
  int dpi = kBaseDpi;                       // the DPI its contents are drawn at
  bool operator==(const WindowPlacement&) const = default;
};

// A window whose client area is `width` x `height` units inside `frame` pixels of frame, at the
// DPI that fits the work area, in the work area's corner next to the notification area (the far
// end of the taskbar: its right end, or its bottom end when it stands at the left or right),
// `margin` units from the work area's edges and never beyond its left or top edge.
WindowPlacement place_by_notification_area(int width, int height, int frame, int margin, const ScreenRect& monitor,
                                           const ScreenRect& work, int monitor_dpi);

// The default font of a device context at 96 DPI, the System font, for which the windows of this
// program were laid out: 16 units high (its cell) and 7 wide on average.
inline constexpr int kTextHeight = 16;
inline constexpr int kTextWidth = 7;

// A font to create: `height` is its LOGFONT height (its cell's), `width` its average character
// width.
struct FontSpec {
  std::string face;
  int height = 0;
  int width = 0;
  int weight = 0;
  bool operator==(const FontSpec&) const = default;
};

// The font for text drawn at `dpi` in place of the default font, whose face and weight are given
// (`scalable`: an outline font, not one of fixed bitmaps) and which was made for `system_dpi`:
// none at 96 DPI when the default font was made for it; else one of dpi / 96 times the default
// font's size at 96 DPI, its weight, and its face where that scales, else the system's message
// font's face. The width is set as well: faces of one name differ in width from system to
// system, and the layout's slots were measured with the default font.
std::optional<FontSpec> font_at_dpi(const std::string& default_face, int default_weight, bool scalable,
                                    int system_dpi, const std::string& message_face, int dpi);

}  // namespace velmot::os
