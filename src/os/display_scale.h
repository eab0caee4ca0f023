// Lengths in units of 1/96 inch drawn at a display's pixels per inch (its DPI), and where a
// window of such lengths fits a screen's work area. Windows' own scaling is a DPI of 96 for 100 %,
// 120 for 125 %, 144 for 150 % and 192 for 200 %.
#pragma once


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

// Texts are laid out in lines of this many units: the cell of the system's message font at its
// usual size (Segoe UI of 9 points: an em of 12 pixels in a cell of 16 at 96 DPI).
inline constexpr int kTextHeight = 16;
inline constexpr int kTextEm = 12;

// A LOGFONT height (negative: the em, positive: the cell) of a font made for `font_dpi`, for text
// drawn at `dpi`: in proportion, rounded to the nearest pixel, halves away from zero, and never 0
// (which would ask for the font's default size).
int font_height_at_dpi(int height, int font_dpi, int dpi);

// The LOGFONT height of the panel's font at `dpi`, from the message font's height there: its size,
// but no larger than kTextEm units, so that a message font made bigger for the dialogs still
// keeps to the panel's lines and slots.
int panel_font_height(int message_height, int dpi);

}  // namespace velmot::os
