#include "ui/panel_layout.h"

#include <gtest/gtest.h>

namespace velmot::ui {
namespace {

TEST(CardAt, ColumnsBandsAndEdges) {
  struct Case {
    int x, y;
    std::optional<CardHit> hit;
  };
  const Case cases[] = {
      {28, 200, CardHit{Shelf::tv, 0}},      // the first card's left edge
      {24, 145, CardHit{Shelf::tv, 0}},      // the band's corner
      {23, 200, std::nullopt},               //
      {160, 200, CardHit{Shelf::tv, 0}},     // the gap after the first card
      {163, 200, CardHit{Shelf::tv, 0}},     //
      {164, 200, CardHit{Shelf::tv, 1}},     //
      {165, 200, CardHit{Shelf::tv, 1}},     //
      {339, 359, CardHit{Shelf::tv, 2}},     // the third card, bottom row of the band
      {339, 360, std::nullopt},              // between the shelves
      {700, 440, CardHit{Shelf::books, 4}},  //
      {723, 669, CardHit{Shelf::books, 4}},  //
      {724, 500, std::nullopt},              // column 5: right of the fifth card
      {730, 200, std::nullopt},              //
      {744, 500, std::nullopt},              //
      {745, 500, std::nullopt},              //
      {100, 670, std::nullopt},              //
      {100, 150, CardHit{Shelf::tv, 0}},     // the now-playing lines are in the TV band
      {100, 144, std::nullopt},              //
  };
  for (const Case& c : cases) EXPECT_EQ(card_at(c.x, c.y), c.hit) << c.x << ", " << c.y;
  for (std::size_t k = 0; k < kCardSlots; ++k) {  // every card's own pixels select it
    EXPECT_EQ(card_at(card_left(k), 200), (CardHit{Shelf::tv, k}));
    EXPECT_EQ(card_at(card_left(k) + kCardWidth - 1, 500), (CardHit{Shelf::books, k}));
  }
}

TEST(WheelListAt, Regions) {
  EXPECT_EQ(wheel_list_at(790, 0), WheelList::calendar);
  EXPECT_EQ(wheel_list_at(789, 400), WheelList::bookshelf);
  EXPECT_EQ(wheel_list_at(0, 390), WheelList::bookshelf);
  EXPECT_EQ(wheel_list_at(0, 709), WheelList::bookshelf);
  EXPECT_EQ(wheel_list_at(0, 710), WheelList::tv_shelf);
  EXPECT_EQ(wheel_list_at(0, 389), WheelList::tv_shelf);
  EXPECT_EQ(wheel_list_at(-50, -50), WheelList::tv_shelf);
  EXPECT_EQ(visible_rows(WheelList::calendar), 14u);
  EXPECT_EQ(visible_rows(WheelList::bookshelf), 5u);
}

TEST(ScrolledOffset, TwentyEventsStopAtSixAndShortListsStayAtZero) {
  std::size_t offset = 0;
  for (int i = 0; i < 20; ++i) offset = scrolled_offset(offset, true, 20, 14);
  EXPECT_EQ(offset, 6u);
  offset = scrolled_offset(offset, false, 20, 14);
  EXPECT_EQ(offset, 5u);
  EXPECT_EQ(scrolled_offset(0, true, 0, 5), 0u);
  EXPECT_EQ(scrolled_offset(0, true, 5, 5), 0u);
  EXPECT_EQ(scrolled_offset(0, false, 20, 5), 0u);
  EXPECT_EQ(scrolled_offset(9, true, 7, 5), 2u);  // rows went away: down drops to the bound
  EXPECT_EQ(scrolled_offset(9, false, 0, 5), 8u);
}

}  // namespace
}  // namespace velmot::ui
