// The panel's steps at the scales people use: every rectangle scales with the DPI, nothing
// leaves the client area, texts keep to their slots, and the click and wheel regions, converted
// back from pixels, select what was drawn there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "os/display_scale.h"
#include "ui/panel_layout.h"
#include "ui/panel_paint.h"

namespace velmot::ui {
namespace {

// The tests find the card and separator fills by these colours, so they must stay equal to those
// compose_panel uses.
constexpr Rgb kCard{38, 41, 45};
constexpr Rgb kSeparator{59, 64, 71};
constexpr int kTextHeight = 16;  // the panel font's cell, in units

std::string date_time(std::uint64_t ms) { return "01/02 " + std::to_string(ms % 24) + ":00"; }

// Every kind of step: full shelves with and without pictures, a full calendar and a warning.
PanelSnapshot full_snapshot() {
  PanelSnapshot s;
  s.now_playing_title = "Harbour Lights S01E04";
  s.now_playing_detail = "Season 1 \xC2\xB7 Episode 4";
  // Seven rows fill the five slots of a shelf even at offset 1. The TV shelf then shows rows 1 to
  // 5, with pictures for 2 and 4 and placeholders for the rest.
  for (int i = 0; i < 7; ++i) {
    std::optional<std::string> picture;
    if (i % 2 == 0) picture = "C:\\p" + std::to_string(i) + ".jpg";
    s.tv_rows.push_back({"Series " + std::to_string(i), "C:\\v.mkv", picture, 1, 2, 0, 1, 1});
    BookRow book;
    book.title = "Book " + std::to_string(i) + ".m4b";
    book.cover_path = picture;
    book.listened_ms = 1;
    book.total_ms = 3;
    s.book_rows.push_back(book);
  }
  for (int i = 0; i < 16; ++i) {
    storage::CalendarEvent e;
    // A wide title that would reach the source tag if it were not clipped. The calendar test
    // recognises titles by this exact text, so change both together.
    e.title = std::string(38, 'W');
    e.start_ms = static_cast<std::uint64_t>(i);
    s.calendar_rows.push_back(e);
  }
  s.warning = std::string(100, 'W');
  return s;
}

struct Box {
  int left, top, right, bottom;
};
// A text's box is its slot: from its point to its clip edge, one line of `text_height` high.
Box box_of(const PaintStep& step, int text_height) {
  if (const auto* f = std::get_if<FillStep>(&step)) return {f->left, f->top, f->right, f->bottom};
  if (const auto* i = std::get_if<ImageStep>(&step)) return {i->x, i->y, i->x + i->width, i->y + i->height};
  if (const auto* p = std::get_if<ProgressStep>(&step)) return {p->x, p->y, p->x + p->width, p->y + p->height};
  // A step of a fifth kind would make std::get throw here, so a new kind needs its own branch
  // above.
  const auto& t = std::get<TextStep>(step);
  return {t.x, t.y, t.right, t.y + text_height};
}

bool inside(const Box& inner, const Box& outer) {
  // Shared edges count as inside, so a box is inside itself.
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

class PanelAtScale : public testing::TestWithParam<int> {
 protected:
  int dpi() const { return GetParam(); }
  double s() const { return dpi() / 96.0; }
  int px(int units) const { return os::scaled(units, dpi()); }
  // Hides the free function of the same name, which is why unscaled steps are measured with
  // ui::box_of. The line height is scaled here as well, because a text step has none of its own.
  Box box_of(const PaintStep& step) const { return ui::box_of(step, px(kTextHeight)); }

  // Must stay declared before pixels_, which is initialised from it.
  std::vector<PaintStep> units_ = compose_panel(full_snapshot(), PanelOffsets{.tv_shelf = 1}, date_time);
  std::vector<PaintStep> pixels_ = scale_steps(units_, GetParam());
};

TEST_P(PanelAtScale, EveryRectangleScales) {
  // The loop indexes both lists with one counter, so a difference in length has to end the test
  // here.
  ASSERT_EQ(pixels_.size(), units_.size());
  for (std::size_t i = 0; i < units_.size(); ++i) {
    ASSERT_EQ(pixels_[i].index(), units_[i].index());
    const Box u = ui::box_of(units_[i], kTextHeight);
    const Box p = box_of(pixels_[i]);
    SCOPED_TRACE("step " + std::to_string(i));
    // Rounding moves an edge by at most half a pixel: at 132 DPI the card edge at 28 falls on
    // 38.5, and 38 and 39 both pass. A width is the difference of two rounded edges, so it may be
    // off by a whole pixel.
    EXPECT_LE(std::abs(p.left - u.left * s()), 0.5);
    EXPECT_LE(std::abs(p.top - u.top * s()), 0.5);
    EXPECT_LE(std::abs((p.right - p.left) - (u.right - u.left) * s()), 1.0);
    EXPECT_LE(std::abs((p.bottom - p.top) - (u.bottom - u.top) * s()), 1.0);
  }
  if (dpi() == 96) {
    EXPECT_EQ(pixels_, units_) << "at 100 % a unit is a pixel";
  }
}

TEST_P(PanelAtScale, NothingLeavesTheClientArea) {
  const Box client{0, 0, px(kClientWidth), px(kClientHeight)};
  const Box background = box_of(pixels_.front());
  // The arguments are the other way round from the loop below: the background has to contain the
  // client area and may be larger. That is why the loop starts at step 1.
  EXPECT_TRUE(inside(client, background)) << "the background covers the client area";
  for (std::size_t i = 1; i < pixels_.size(); ++i) {
    EXPECT_TRUE(inside(box_of(pixels_[i]), client)) << "step " << i;
    if (const auto* t = std::get_if<TextStep>(&pixels_[i])) {
      // A clip edge at or before the starting point would leave no room for the text.
      EXPECT_LT(t->x, t->right) << t->text;
    }
  }
}

TEST_P(PanelAtScale, TextsAndPicturesKeepToTheirCardsAndColumns) {
  std::vector<Box> cards;
  Box separator{};
  for (const PaintStep& step : pixels_) {
    const auto* f = std::get_if<FillStep>(&step);
    if (f && f->color == kCard) cards.push_back(box_of(step));
    if (f && f->color == kSeparator) separator = box_of(step);
  }
  ASSERT_EQ(cards.size(), 10u);
  for (std::size_t k = 0; k + 1 < cards.size(); ++k) {
    // Cards come in paint order, 0 to 4 for the TV shelf and 5 to 9 for the books. Card 5 starts a
    // new row, so it is not to the right of card 4.
    if (k % 5 == 4) continue;  // the last of a shelf
    EXPECT_LT(cards[k].right, cards[k + 1].left) << "a gap between cards " << k;
  }
  int calendar_titles = 0;
  for (const PaintStep& step : pixels_) {
    const Box b = box_of(step);
    int holders = 0;
    // Adds one for each card that contains the step. A count of 0 means that it sticks out of its
    // card or lies in a gap.
    for (const Box& card : cards) holders += inside(b, card);
    const auto in_band = [&](const Box& card) { return b.top >= card.top && b.top < card.bottom; };
    // Judged by the step's top left corner alone, so one that starts in a card's row and runs past
    // the card is still caught.
    const bool on_a_shelf = b.left < cards[4].right && (in_band(cards[0]) || in_band(cards[5]));
    if (on_a_shelf && !std::holds_alternative<FillStep>(step)) {
      EXPECT_EQ(holders, 1) << "inside its own card: " << b.left << ", " << b.top;
    }
    if (const auto* t = std::get_if<TextStep>(&step)) {
      // Only texts level with the separator are held to it. The two heading lines end above its
      // top and may run across the whole panel.
      if (t->x < separator.left && b.bottom > separator.top && b.top < separator.bottom) {
        EXPECT_LE(t->right, separator.left) << "left of the column separator: " << t->text;
      }
      if (t->text == std::string(38, 'W')) {
        ++calendar_titles;
        EXPECT_LE(t->right, px(kSourceTagLeft)) << "short of the source tag";
      }
    }
  }
  // Of the 16 events, 14 fit. The count also shows that the comparison by text above did find the
  // titles.
  EXPECT_EQ(calendar_titles, 14);
}

TEST_P(PanelAtScale, TheRegionsOfAPixelSelectWhatWasDrawnThere) {
  std::vector<Box> cards;
  for (const PaintStep& step : pixels_) {
    const auto* f = std::get_if<FillStep>(&step);
    if (f && f->color == kCard) cards.push_back(box_of(step));
  }
  ASSERT_EQ(cards.size(), 10u);
  // Takes a pixel back to units, as the regions are defined in units. At 120 DPI the card edge at
  // 28 is drawn at pixel 35, which has to give 28 again.
  const auto unit = [&](int p) { return os::units_at(p, dpi()); };
  for (std::size_t k = 0; k < cards.size(); ++k) {
    const Shelf shelf = k < 5 ? Shelf::tv : Shelf::books;
    const CardHit want{shelf, k % 5};
    const Box& c = cards[k];
    // The TV shelf's click band ends at 360, two units above its cards' bottom edge.
    const int bottom = shelf == Shelf::tv ? std::min(c.bottom, px(360)) : c.bottom;
    for (int y = c.top; y < bottom; ++y) {
      // The outermost pixels are where a rounding error would select a neighbour or nothing, so
      // two at each edge are tried, and the middle, in each pixel row.
      for (int x : {c.left, c.left + 1, (c.left + c.right) / 2, c.right - 2, c.right - 1}) {
        ASSERT_EQ(card_at(unit(x), unit(y)), std::optional<CardHit>(want)) << k << " at " << x << ", " << y;
        ASSERT_EQ(wheel_list_at(unit(x), unit(y)), shelf == Shelf::tv ? WheelList::tv_shelf : WheelList::bookshelf);
      }
    }
  }
  for (const PaintStep& step : pixels_) {
    const auto* t = std::get_if<TextStep>(&step);
    // The calendar's region begins at unit 790, just where its texts start. If the first pixel
    // came back as 789, the wheel would scroll a shelf instead.
    if (t && t->x >= px(790)) {
      EXPECT_EQ(wheel_list_at(unit(t->x), unit(t->y)), WheelList::calendar) << t->text;
    }
  }
  // Right of the fifth card and left of the first, nothing is selected.
  EXPECT_EQ(card_at(unit(cards[4].right + px(4)), unit(cards[4].top + 5)), std::nullopt);
  // The click band starts at 24, four units left of the first card. One pixel is taken off after
  // scaling, to get the last pixel before the band at each DPI.
  EXPECT_EQ(card_at(unit(px(24) - 1), unit(cards[0].top + 5)), std::nullopt);
}

// These are 100, 125, 137.5, 150 and 200 percent. At 137.5 and 125 percent many unit edges fall
// between pixels, which puts the rounding to the test.
INSTANTIATE_TEST_SUITE_P(Dpi, PanelAtScale, testing::Values(96, 120, 132, 144, 192),
                         [](const testing::TestParamInfo<int>& i) { return std::to_string(i.param); });

}  // namespace
}  // namespace velmot::ui
