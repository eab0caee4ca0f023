// Warning balloons on the tray icon, callable from any thread (the calendar sync worker and
// the power monitor use it). The shell owns the icon; it registers the body that shows a balloon
// at start-up, before the workers start.
#pragma once

#include <atomic>
#include <string_view>

namespace velmot::shared_state {

using TrayBalloon = bool (*)(std::string_view text);

inline std::atomic<TrayBalloon> tray_balloon_body{nullptr};

inline void register_tray_balloon(TrayBalloon body) { tray_balloon_body.store(body, std::memory_order_release); }

// Shows `text` (at most 255 UTF-16 units are used) under the title "Velmot calendar warning".
// False, without doing anything, while no body is registered (the Linux builds have no
// notification area) or the icon is not in the notification area; otherwise whether the shell
// accepted the balloon.
inline bool show_tray_balloon(std::string_view text) {
  const TrayBalloon body = tray_balloon_body.load(std::memory_order_acquire);
  return body != nullptr && body(text);
}

}  // namespace velmot::shared_state
