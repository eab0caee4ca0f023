/*
 * Checks the arithmetic that turns a panel laid out in units of 1/96 inch into screen pixels:
 * rounding, the mapping back from pixels, the scale that fits a screen, the window's place beside
 * the taskbar, and font heights. Rectangles, DPI values and heights are all passed in as plain
 * numbers, so the results don't depend on the machine's monitors. Later tests build their expected
 * values with scaled(), so when its own test fails, look there first.
 */
#include "os/display_scale.h"

#include <gtest/gtest.h>

namespace velmot::os {
namespace {

TEST(Scaled, RoundsToTheNearestPixelAndIsExactAt96) {
  for (int units : {-50, -1, 0, 1, 28, 1118, 30000}) EXPECT_EQ(scaled(units, 96), units);
  EXPECT_EQ(scaled(28, 120), 35);
  EXPECT_EQ(scaled(142, 120), 178);  // 177.5
  EXPECT_EQ(scaled(1118, 120), 1398);
  EXPECT_EQ(scaled(758, 144), 1137);
  EXPECT_EQ(scaled(1, 144), 2);  // 1.5
  EXPECT_EQ(scaled(1, 48), 1);   // 0.5
  // Halves go up, not away from zero: -1.5 becomes -1 while 1.5 becomes 2.
  EXPECT_EQ(scaled(-1, 144), -1);
  EXPECT_EQ(scaled(16, 132), 22);
}

TEST(UnitsAt, APixelLiesInTheUnitWhoseScaledRangeHoldsIt) {
  for (int dpi : {48, 72, 88, 96, 120, 132, 144, 168, 192, 288}) {
    for (int pixels = -400; pixels < 3500; ++pixels) {
      // The result must be the last unit that starts at or before the pixel. At 144 DPI unit 1
      // starts at pixel 2, so pixel 1 belongs to unit 0; at 48 DPI units 1 and 2 both start at
      // pixel 1, and the answer is 2.
      const int u = units_at(pixels, dpi);
      ASSERT_LE(scaled(u, dpi), pixels) << dpi << " " << pixels;
      ASSERT_GT(scaled(u + 1, dpi), pixels) << dpi << " " << pixels;
    }
  }
}

TEST(FittingDpi, TheLargestScaleAtWhichThePanelFitsWithItsMargin) {
  const ScreenRect full_hd{0, 0, 1920, 1080};
  struct Case {
    ScreenRect area;
    int monitor_dpi, want;
  };
  const Case cases[] = {
      {full_hd, 96, 96},
      {full_hd, 120, 120},
      {full_hd, 144, 132},  // 1042 + 2 + 2 * 17 = 1078 rows; at 133 it takes 1086
      {{0, 0, 1920, 1032}, 144, 126},
      {{0, 0, 1280, 720}, 144, 88},
      {{0, 0, 1280, 720}, 96, 88},
      {{0, 0, 3840, 2160}, 192, 192},
      {{0, 0, 400, 300}, 96, kMinimumDpi},  // fits at no readable scale
      {{0, 0, 400, 300}, 40, 40},
  };
  for (const Case& c : cases) {
    // The 1 is a border in pixels that does not scale, the 12 a margin in units that does. The
    // monitor's DPI is the upper limit, and one below the minimum is kept: 40 stays 40 although
    // the panel then needs 316 rows of 300.
    const int dpi = fitting_dpi(1118, 758, 1, 12, c.area, c.monitor_dpi);
    EXPECT_EQ(dpi, c.want) << c.area.width() << "x" << c.area.height() << " at " << c.monitor_dpi;
    // At the monitor's DPI a larger scale might still fit, and at the minimum the panel may not
    // fit at all, so neither bound can be tested below.
    if (dpi == c.monitor_dpi || dpi == kMinimumDpi) continue;
    // Height alone decides here, since the wide areas run out of rows before columns.
    const auto fits = [&](int d) { return scaled(758, d) + 2 + 2 * scaled(12, d) <= c.area.height(); };
    EXPECT_TRUE(fits(dpi));
    EXPECT_FALSE(fits(dpi + 1));
  }
}

TEST(PlaceByNotificationArea, TheCornerNextToTheTrayOnEveryTaskbarEdge) {
  // The four numbers are left, top, right and bottom edges, not sizes.
  const ScreenRect monitor{0, 0, 1920, 1080};
  struct Case {
    const char* name;
    ScreenRect monitor, work;
    TaskbarEdge edge;
    int x, y;
  };
  // 1118 x 758 units at 96 DPI: a window of 1120 x 760 pixels, 12 pixels from the work area.
  const Case cases[] = {
      {"bottom", monitor, {0, 0, 1920, 1040}, TaskbarEdge::bottom, 1920 - 12 - 1120, 1040 - 12 - 760},
      {"top", monitor, {0, 40, 1920, 1080}, TaskbarEdge::top, 1920 - 12 - 1120, 40 + 12},
      {"left", monitor, {62, 0, 1920, 1080}, TaskbarEdge::left, 62 + 12, 1080 - 12 - 760},
      {"right", monitor, {0, 0, 1858, 1080}, TaskbarEdge::right, 1858 - 12 - 1120, 1080 - 12 - 760},
      {"hidden", monitor, monitor, TaskbarEdge::bottom, 1920 - 12 - 1120, 1080 - 12 - 760},
      {"left of the primary", {-1280, -200, 0, 824}, {-1280, -200, 0, 784}, TaskbarEdge::bottom, -12 - 1120,
       784 - 12 - 760},
  };
  for (const Case& c : cases) {
    // The edge is the side where the work area falls short of the monitor; equal rectangles, as
    // with a hidden taskbar, count as bottom.
    EXPECT_EQ(taskbar_edge(c.monitor, c.work), c.edge) << c.name;
    const WindowPlacement p = place_by_notification_area(1118, 758, 1, 12, c.monitor, c.work, 96);
    EXPECT_EQ(p, (WindowPlacement{c.x, c.y, 1120, 760, 96})) << c.name;
  }
}

TEST(PlaceByNotificationArea, ScaledToFitAndNeverBeyondTheWorkAreasLeftOrTopEdge) {
  const ScreenRect monitor{0, 0, 1920, 1080};
  const ScreenRect work{0, 0, 1920, 1032};
  WindowPlacement p = place_by_notification_area(1118, 758, 1, 12, monitor, work, 144);
  EXPECT_EQ(p.dpi, 126);
  EXPECT_EQ(p.width, scaled(1118, 126) + 2);
  EXPECT_EQ(p.height, scaled(758, 126) + 2);
  EXPECT_EQ(p.x + p.width, 1920 - scaled(12, 126));
  EXPECT_EQ(p.y + p.height, 1032 - scaled(12, 126));
  EXPECT_GE(p.y, scaled(12, 126));

  // Even at the minimum scale the panel exceeds these 400 x 300 pixels, so it starts at the left
  // and top edges without a margin and overflows to the right and below.
  const ScreenRect small{100, 50, 500, 350};
  p = place_by_notification_area(1118, 758, 1, 12, small, small, 96);
  EXPECT_EQ(p.dpi, kMinimumDpi);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
}

TEST(FontHeightAtDpi, ScalesTheMessageFontFromTheDpiItWasMadeFor) {
  struct Case {
    const char* name;
    int height, font_dpi, dpi, want;
  };
  const Case cases[] = {
      {"9 points at 100 %", -12, 96, 96, -12},
      {"125 %", -12, 96, 120, -15},
      {"150 %", -12, 96, 144, -18},
      {"200 %", -12, 96, 192, -24},
      {"Wine's 8 points at 125 %, 13.75 rounds to 14", -11, 96, 120, -14},
      {"a half rounds away from zero", -11, 96, 144, -17},  // 16.5
      {"made for 150 %, drawn at 100 %", -18, 144, 96, -12},
      {"a cell height keeps its sign", 16, 96, 144, 24},
      {"never 0, the font's default size", -1, 96, 48, -1},
      {"an unknown DPI counts as 100 %", -12, 0, 120, -15},
  };
  // Negative heights measure the em and positive ones the cell, so the sign must survive. Unlike
  // scaled(), -16.5 becomes -17 here.
  for (const Case& c : cases) EXPECT_EQ(font_height_at_dpi(c.height, c.font_dpi, c.dpi), c.want) << c.name;
}

TEST(PanelFontHeight, TheMessageFontsSizeUpToTheLayoutsEm) {
  struct Case {
    const char* name;
    int message_height, dpi, want;
  };
  const Case cases[] = {
      {"Segoe UI of 9 points at 100 %", -12, 96, -12},
      {"the same at 150 %", -18, 144, -18},
      {"a smaller message font stays smaller", -11, 96, -11},
      {"a message font made larger is held to the layout", -16, 96, -12},
      {"held at 125 % as well", -20, 120, -15},
      {"a cell height of 16 is an em of 12", 16, 96, -12},
      {"never 0", 0, 96, -1},
  };
  // The limit is 12 units at the given DPI, 15 pixels at 120, so -20 is held to -15. The result is
  // an em height, negative even for a positive cell height.
  for (const Case& c : cases) EXPECT_EQ(panel_font_height(c.message_height, c.dpi), c.want) << c.name;
}

}  // namespace
}  // namespace velmot::os
