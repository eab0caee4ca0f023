#include "ui/panel_gesture.h"

#include <gtest/gtest.h>

namespace velmot::ui {
namespace {

TEST(PanelGesture, AFocusLossFromThePressLeavesThePanelShownForTheRelease) {
  PanelGesture g;
  g.panel_hid_on_focus_loss(1000);  // the shell took the focus at the press
  g.tray_pressed(1010);             // and posted the press a little later
  EXPECT_TRUE(g.shown_when_gesture_began(false, 1100));
  // The next click is a gesture of its own and shows the panel again.
  g.tray_pressed(1300);
  EXPECT_FALSE(g.shown_when_gesture_began(false, 1400));
}

TEST(PanelGesture, OlderFocusLossesAndReleasesWithoutAPress) {
  PanelGesture g;
  EXPECT_FALSE(g.shown_when_gesture_began(false, 5));
  EXPECT_TRUE(g.shown_when_gesture_began(true, 5));
  g.panel_hid_on_focus_loss(1000);  // the user clicked elsewhere, long before
  g.tray_pressed(1000 + PanelGesture::kPressSlackMs + 1);
  EXPECT_FALSE(g.shown_when_gesture_began(false, 2000));
  g.panel_hid_on_focus_loss(3000);  // a release alone begins its gesture itself
  EXPECT_TRUE(g.shown_when_gesture_began(false, 3000 + PanelGesture::kPressSlackMs));
  g.panel_hid_on_focus_loss(3800);
  EXPECT_TRUE(g.shown_when_gesture_began(false, 3900));  // within the slack before the release
}

TEST(PanelGesture, TheTickMayWrapBetweenPressAndFocusLoss) {
  PanelGesture g;
  g.tray_pressed(0xFFFFFFF0u);
  g.panel_hid_on_focus_loss(0x10);
  EXPECT_TRUE(g.shown_when_gesture_began(false, 0x20));
  g.panel_hid_on_focus_loss(0xFFFFFF00u);
  g.tray_pressed(0x100);
  EXPECT_FALSE(g.shown_when_gesture_began(false, 0x120));
}

}  // namespace
}  // namespace velmot::ui
