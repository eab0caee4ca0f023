// What the tray menu's commands do to the shared state. `state` is the shared state of
// shared_state::global_state, or null while it is not set; a null or poisoned state changes nothing. Each
// change takes the lock for the change and its save only. The caller requests the panel
// repaint afterwards, whatever happened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/tray_menu.h"
#include "shared_state/signals.h"

namespace velmot::app {

// The settings changes: the new value, touch_settings at `now_ms`, save_state; a failed save
// puts its text into `warning`. A successful save leaves `warning` (lead time) or clears it
// (tone level, snooze pair).
void set_alarm_lead_minutes(shared_state::SharedStateLock* state, std::uint32_t minutes, std::uint64_t now_ms);
void set_tone_level(shared_state::SharedStateLock* state, std::uint8_t percent, std::uint64_t now_ms);
// The long snooze becomes the larger of `long_minutes` and `short_minutes` + 1.
void set_snooze_minutes(shared_state::SharedStateLock* state, std::uint32_t short_minutes, std::uint32_t long_minutes,
                        std::uint64_t now_ms);

// A local reminder "Local reminder in {} minutes" starting `minutes` after `now_ms`; a failed
// save puts its text into `warning`, success leaves `warning` as it was.
void add_quick_reminder(shared_state::SharedStateLock* state, std::uint32_t minutes, std::uint64_t now_ms);

// Puts `text` into `warning`, for a command whose failure has no other place to show.
void report_warning(shared_state::SharedStateLock* state, std::string text);

// The folder that holds state.json, or nothing without a readable state.
std::optional<std::string> state_folder(shared_state::SharedStateLock* state);

// The settings whose menu items carry the check mark (kFallbackMarks without a state).
MenuMarks current_menu_marks(shared_state::SharedStateLock* state);
// The level the test sound plays at: alarm_volume_percent, or 100 without a state.
std::uint8_t test_alarm_level(shared_state::SharedStateLock* state);

}  // namespace velmot::app
