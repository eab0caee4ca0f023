// What a left click and a wheel step on the panel do to the shared state and the panel's
// scroll offsets. `state` is the shared state of global_state, or null while it is not set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shared_state/signals.h"
#include "os/result.h"
#include "ui/panel_layout.h"

namespace velmot::ui {

// Opens a media file in the player at a position; fails with a text for the user.
using ResumeMedia = std::function<Status(const std::string& path, std::uint64_t position_ms)>;

// A click at (x, y) in layout units resumes the card's item: its path and position are copied
// under the state lock and the player is called after it is released, since the call may start
// a program or wait on a drive that does not answer. A failure becomes `warning`; then the
// result is true and the panel needs a repaint.
bool click_panel(shared_state::SharedStateLock* state, const PanelOffsets& offsets, int x, int y,
                 const ResumeMedia& resume);

// One wheel step (down: one item further) of the list under (x, y) in layout units. The bound
// is taken from the lists under the lock (0 without a usable state); the calendar's counts the
// rows the panel lists at `now_ms`, so it never scrolls past them to an empty list.
void scroll_panel(shared_state::SharedStateLock* state, PanelOffsets& offsets, int x, int y, bool down,
                  std::uint64_t now_ms);

}  // namespace velmot::ui
