// Whether a click on the tray icon, or "Open Velmot" in the tray menu, finds the panel shown.
// The panel hides itself when it loses the focus, and a press on the icon takes the focus
// before the click arrives: asked afterwards, the panel always looks hidden, and the click that
// should hide it would show it again. So the answer is taken for the moment the gesture began,
// the press on the icon.
#pragma once

#include <cstdint>
#include <optional>

namespace velmot::ui {

// Times are the system's millisecond tick as message times carry it; it wraps after 49 days.
class PanelGesture {
 public:
  // How much earlier than the press a focus loss may be seen and still be the press's doing:
  // the shell may post the press after this thread has handled the focus change, and the tick
  // moves in steps of 10 to 16 ms.
  static constexpr std::uint32_t kPressSlackMs = 250;

  // The panel was visible and hid itself on losing the focus at `tick`.
  void panel_hid_on_focus_loss(std::uint32_t tick) { hid_at_ = tick; }
  // A mouse button went down on the tray icon at `tick`.
  void tray_pressed(std::uint32_t tick) { pressed_at_ = tick; }

  // For the release (or menu request) at `tick` that ends a gesture: whether the panel counted
  // as shown when the gesture began. It did when it is visible now, or when it hid on a focus
  // loss since the gesture's press (the release itself without a press). One focus loss counts
  // for one gesture only.
  bool shown_when_gesture_began(bool visible_now, std::uint32_t tick);

 private:
  std::optional<std::uint32_t> hid_at_;
  std::optional<std::uint32_t> pressed_at_;
};

}  // namespace velmot::ui
