/*
 * Maps points in layout units to cards and lists, and moves a list's offset by one step, without
 * keeping any state.
 */
#include "ui/panel_layout.h"

namespace velmot::ui {

std::optional<CardHit> card_at(int x, int y) {
  if (x < 24 || x > 744) return std::nullopt;
  const auto column = static_cast<std::size_t>((x - 24) / 140);
  // From x = 724 to 744 the division gives 5, one past the last slot.
  if (column >= kCardSlots) return std::nullopt;
  if (y >= 145 && y < 360) return CardHit{Shelf::tv, column};
  if (y >= 440 && y < 670) return CardHit{Shelf::books, column};
  return std::nullopt;
}

WheelList wheel_list_at(int x, int y) {
  if (x > 789) return WheelList::calendar;
  if (y >= 390 && y < 710) return WheelList::bookshelf;
  return WheelList::tv_shelf;
}

std::size_t visible_rows(WheelList list) { return list == WheelList::calendar ? kCalendarSlots : kCardSlots; }

std::size_t scrolled_offset(std::size_t offset, bool down, std::size_t length, std::size_t visible) {
  // With 8 rows and 5 visible the bound is 3, which shows rows 3 to 7.
  const std::size_t bound = length > visible ? length - visible : 0;
  if (down) return offset < bound ? offset + 1 : bound;
  return offset > 0 ? offset - 1 : 0;
}

}  // namespace velmot::ui
