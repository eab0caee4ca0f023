// Where things are on the 1120 x 760 panel, in client pixels: the card slots, the regions a
// click or the wheel selects, and how far each list may scroll. Painting and the window
// procedure both read these, so a click lands on the card that was drawn there.
#pragma once

#include <cstddef>
#include <optional>

namespace velmot::ui {

inline constexpr int kPanelWidth = 1120;
inline constexpr int kPanelHeight = 760;

struct PanelOrigin {
  int x, y;
};
// Where the panel opens on a screen of the given size: above the notification area at the
// bottom right, never beyond the screen's left or top edge. It never moves from there.
constexpr PanelOrigin panel_origin(int screen_width, int screen_height) {
  return {screen_width - 1132 > 0 ? screen_width - 1132 : 0, screen_height - 815 > 0 ? screen_height - 815 : 0};
}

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
};

enum class Shelf { tv, books };

struct CardHit {
  Shelf shelf;
  std::size_t column;  // 0 to 4, the card slot under the click
  bool operator==(const CardHit&) const = default;
};

// The card column a left click at (x, y) selects: columns are 140 pixels from x = 24, so a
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
