// Every text of the panel stands out from what lies under it by at least the 4.5:1 contrast that
// WCAG 2.x asks for at level AA. The table gives each pair's ratio; the test finds every pair
// the panel paints (in full and in empty states) and holds it to the table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/panel_paint.h"

namespace velmot::ui {
namespace {

// WCAG 2.x relative luminance and contrast ratio.
double channel(std::uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(Rgb c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }
double contrast(Rgb a, Rgb b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr Rgb kBackground{24, 25, 27};
constexpr Rgb kCard{38, 41, 45};
constexpr Rgb kPlaceholder{52, 57, 64};

struct Pair {
  const char* what;
  Rgb text, back;
  double ratio;  // to two decimals
};
const Pair kPairs[] = {
    {"YOUR LIBRARY", {237, 241, 244}, kBackground, 15.49},
    {"subtitles and the calendar status", {168, 165, 158}, kBackground, 7.15},
    {"section headings", {167, 195, 213}, kBackground, 9.56},
    {"the waiting player and the empty lists", {153, 150, 142}, kBackground, 5.95},
    {"now playing, no upcoming events", {216, 216, 216}, kBackground, 12.34},
    {"UP NEXT and calendar titles", {231, 236, 240}, kBackground, 14.79},
    {"calendar times", {168, 168, 168}, kBackground, 7.40},
    {"OUTLOOK", {85, 155, 208}, kBackground, 5.85},
    {"GOOGLE", {101, 187, 101}, kBackground, 7.41},
    {"LOCAL", {136, 136, 136}, kBackground, 4.96},
    // Was (119, 119, 76) at 3.79:1: the same olive, lighter.
    {"the warning line", {132, 132, 84}, kBackground, 4.53},
    {"card titles", {231, 236, 240}, kCard, 12.28},
    {"card times", {168, 168, 168}, kCard, 6.14},
    // Was the empty lists' (153, 150, 142) at 3.94:1: the same grey, lighter.
    {"NO POSTER, NO COVER", {164, 161, 152}, kPlaceholder, 4.50},
};

TEST(PanelContrast, EachPairOfTheTableHasItsRatioAndAtLeast4_5To1) {
  for (const Pair& p : kPairs) {
    const double ratio = contrast(p.text, p.back);
    EXPECT_NEAR(ratio, p.ratio, 0.005) << p.what;
    EXPECT_GE(ratio, 4.5) << p.what;
  }
}

bool in_table(Rgb text, Rgb back) {
  for (const Pair& p : kPairs) {
    if (p.text == text && p.back == back) return true;
  }
  return false;
}

// What lies under a text's first pixel: the last fill drawn there before it.
Rgb under(const std::vector<PaintStep>& steps, std::size_t text_index) {
  const auto& t = std::get<TextStep>(steps[text_index]);
  Rgb back{};
  for (std::size_t i = 0; i < text_index; ++i) {
    const auto* f = std::get_if<FillStep>(&steps[i]);
    if (f && t.x >= f->left && t.x < f->right && t.y >= f->top && t.y < f->bottom) back = f->color;
  }
  return back;
}

PanelSnapshot full() {
  PanelSnapshot s;
  s.now_playing_title = "Harbour Lights";
  s.now_playing_detail = "Season 1";
  s.tv_rows.push_back({"With poster", "C:\\v.mkv", std::string("C:\\p.jpg"), 1, 2, 0, 1, 1});
  s.tv_rows.push_back({"Without", "C:\\v.mkv", std::nullopt, 1, 2, 0, 1, 1});
  BookRow with_cover, without;
  with_cover.title = "Book";
  with_cover.cover_path = "C:\\c.jpg";
  without.title = "Other";
  s.book_rows = {with_cover, without};
  for (const auto source :
       {storage::CalendarSource::outlook, storage::CalendarSource::google, storage::CalendarSource::local}) {
    storage::CalendarEvent e;
    e.title = "Standup";
    e.source = source;
    s.calendar_rows.push_back(e);
  }
  s.calendar_status = "Synced";
  s.warning = "Could not save";
  return s;
}

TEST(PanelContrast, EveryTextThePanelPaintsIsAPairOfTheTable) {
  for (const PanelSnapshot& s : {full(), PanelSnapshot{}}) {
    const std::vector<PaintStep> steps =
        compose_panel(s, PanelOffsets{}, [](std::uint64_t) { return std::string("01/02 09:00"); });
    int texts = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const auto* t = std::get_if<TextStep>(&steps[i]);
      if (!t) continue;
      ++texts;
      const Rgb back = under(steps, i);
      EXPECT_TRUE(in_table(t->color, back))
          << "\"" << t->text << "\" in (" << +t->color.r << ", " << +t->color.g << ", " << +t->color.b << ") on ("
          << +back.r << ", " << +back.g << ", " << +back.b << ")";
    }
    EXPECT_GT(texts, 10);
  }
}

}  // namespace
}  // namespace velmot::ui
