// Where things are on the 1120 x 760 panel, in units of 1/96 inch: its size and place, the card
// slots, the regions a click or the wheel selects, and how far each list may scroll. At 96 DPI a
// unit is a pixel; at other scales painting and input both convert with os/display_scale.h, so
// a click lands on the card that was drawn there.
#pragma once

#include <cstddef>
#include <optional>

#include "os/display_scale.h"

namespace velmot::ui {

inline constexpr int kPanelWidth = 1120;
inline constexpr int kPanelHeight = 760;
// The client area: the window inside its border of one pixel (at 96 DPI, 1118 x 758 pixels).
inline constexpr int kClientWidth = kPanelWidth - 2;
inline constexpr int kClientHeight = kPanelHeight - 2;
// Between the panel and the edges of the work area.
inline constexpr int kPanelMargin = 12;

// Where the panel opens and at what DPI it is drawn: in the corner of the work area next to
// the notification area, at the DPI of that monitor, or less where the panel would not fit.
// `border` is the window border's width in pixels.
inline os::WindowPlacement place_panel(const os::ScreenRect& monitor, const os::ScreenRect& work, int monitor_dpi,
                                       int border) {
  return os::place_by_notification_area(kClientWidth, kClientHeight, border, kPanelMargin, monitor, work, monitor_dpi);
}

// The right edges that texts are clipped at: the panel's inner edge (its margin of 28 from the
// right, as on the left) for the heading and the calendar column, the left column's (where its
// click region ends, short of the column separator) for the shelves and the warning line below
// them, and short of the source tag for a calendar title.
inline constexpr int kInnerRight = kPanelWidth - 28;
inline constexpr int kLeftColumnRight = 744;
inline constexpr int kSourceTagLeft = 1030;
inline constexpr int kCalendarTitleRight = kSourceTagLeft - 8;

inline constexpr std::size_t kCardSlots = 5;
inline constexpr std::size_t kCalendarSlots = 14;
inline constexpr int kCardWidth = 128;
// The left edge of card slot `k` (0 to 4); the same on both shelves.
constexpr int card_left(std::size_t k) { return 28 + 142 * static_cast<int>(k); }

// The panel's own scroll positions: the index of the first row shown in each list.
struct PanelOffsets {
  std::size_t tv_shelf = 0;
  std::size_t bookshelf = 0;
  std::size_t calendar = 0;
  bool operator==(const PanelOffsets&) const = default;
};

enum class Shelf { tv, books };

struct CardHit {
  Shelf shelf;
  std::size_t column;  // 0 to 4, the card slot under the click
  bool operator==(const CardHit&) const = default;
};

// The card column a left click at (x, y) selects: columns are 140 units from x = 24, so a
// click in the gap between two cards selects the left one until x reaches the right one.
// Nothing outside the two shelves' bands or right of the fifth card.
std::optional<CardHit> card_at(int x, int y);

enum class WheelList { tv_shelf, bookshelf, calendar };

// The list the wheel scrolls with the cursor at (x, y): the calendar right of the separator,
// else the bookshelf in its band and the TV shelf everywhere else.
WheelList wheel_list_at(int x, int y);

// How many rows of `list` the panel shows at once.
std::size_t visible_rows(WheelList list);

// One wheel step on a list of `length` rows: down stops where the last row shows in the last
// slot (0 for a list that fits), up stops at 0.
std::size_t scrolled_offset(std::size_t offset, bool down, std::size_t length, std::size_t visible);

}  // namespace velmot::ui
