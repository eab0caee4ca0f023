#include "ui/panel_gesture.h"

#include <utility>

namespace velmot::ui {

bool PanelGesture::shown_when_gesture_began(bool visible_now, std::uint32_t tick) {
  const std::uint32_t began = std::exchange(pressed_at_, std::nullopt).value_or(tick);
  if (visible_now) return true;
  if (!hid_at_) return false;
  // Wrapping difference: how long after the press (negative: before it) the panel hid.
  const auto hid_after_press = static_cast<std::int32_t>(*hid_at_ - began);
  if (hid_after_press < -static_cast<std::int32_t>(kPressSlackMs)) return false;
  hid_at_.reset();
  return true;
}

}  // namespace velmot::ui
