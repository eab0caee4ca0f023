/*
 * Applies tray commands to the shared state and reads back what the menu and the test sound need
 * from it. The settings setters all go through change_settings, which edits, stamps and saves
 * under one hold of the lock. Each function checks the pointer before locking and the poisoned
 * flag after it, since that flag is read through the held lock. A failed save is not returned to
 * the caller but left as text in `warning`.
 */
#include "app/tray_commands.h"

#include <algorithm>
#include <string>

#include "os/path.h"
#include "os/saturating.h"
#include "shared_state/shared_state.h"
#include "storage/app_data.h"
#include "ui/local_reminder.h"

namespace velmot::app {

namespace {

enum class OnSaved { keep_warning, clear_warning };

// A failed save does not undo the change: the new value stays in memory and in effect while
// `warning` tells of the failure.
template <class Change>
void change_settings(shared_state::SharedStateLock* state, std::uint64_t now_ms, OnSaved on_saved, Change change) {
  if (!state) return;
  auto shared = state->lock();
  if (shared.poisoned()) return;
  change(shared->store.data);
  // Comes before the save, so that the state written includes what this call marks.
  storage::touch_settings(shared->store.data, now_ms);
  if (Status saved = storage::save_state(shared->store); !saved) {
    shared->warning = saved.error().text;
  } else if (on_saved == OnSaved::clear_warning) {
    shared->warning.reset();
  }
}

}  // namespace

void set_alarm_lead_minutes(shared_state::SharedStateLock* state, std::uint32_t minutes, std::uint64_t now_ms) {
  change_settings(state, now_ms, OnSaved::keep_warning,
                  [&](storage::AppData& data) { data.alarm_lead_minutes = minutes; });
}

void set_tone_level(shared_state::SharedStateLock* state, std::uint8_t percent, std::uint64_t now_ms) {
  change_settings(state, now_ms, OnSaved::clear_warning,
                  [&](storage::AppData& data) { data.alarm_volume_percent = percent; });
}

void set_snooze_minutes(shared_state::SharedStateLock* state, std::uint32_t short_minutes, std::uint32_t long_minutes,
                        std::uint64_t now_ms) {
  change_settings(state, now_ms, OnSaved::clear_warning, [&](storage::AppData& data) {
    data.alarm_snooze_short_minutes = short_minutes;
    // Keeps the long snooze above the short one: 10 and 20 stay as they are, while 30 and 30
    // become 30 and 31. The saturating sum keeps the largest short value from wrapping round to 0.
    data.alarm_snooze_long_minutes = std::max(long_minutes, os::add_saturating(short_minutes, 1u));
  });
}

void add_quick_reminder(shared_state::SharedStateLock* state, std::uint32_t minutes, std::uint64_t now_ms) {
  if (!state) return;
  auto shared = state->lock();
  if (shared.poisoned()) return;
  const std::string title = "Local reminder in " + std::to_string(minutes) + " minutes";
  // Widened before multiplying, because a 32-bit product would wrap from 71583 minutes on. For 15
  // minutes this adds 900000 ms.
  const std::uint64_t start_ms = os::add_saturating(now_ms, std::uint64_t{minutes} * 60000);
  if (Status made = ui::create_local_reminder(shared->store, title, start_ms, now_ms); !made) {
    shared->warning = made.error().text;
  }
}

void report_warning(shared_state::SharedStateLock* state, std::string text) {
  if (!state) return;
  auto shared = state->lock();
  if (shared.poisoned()) return;
  shared->warning = std::move(text);
}

std::optional<std::string> state_folder(shared_state::SharedStateLock* state) {
  if (!state) return std::nullopt;
  auto shared = state->lock();
  if (shared.poisoned()) return std::nullopt;
  const std::optional<std::string_view> folder = os::path_parent(shared->store.state_path);
  // An empty parent counts as no folder, so a caller that gets a value never has to deal with an
  // empty path.
  if (!folder || folder->empty()) return std::nullopt;
  return std::string(*folder);
}

MenuMarks current_menu_marks(shared_state::SharedStateLock* state) {
  if (!state) return kFallbackMarks;
  auto shared = state->lock();
  if (shared.poisoned()) return kFallbackMarks;
  return menu_marks(shared->store.data);
}

// The level is copied out under the lock, so the playing thread works on a plain value and the
// state is not locked during the sound.
std::uint8_t test_alarm_level(shared_state::SharedStateLock* state) {
  if (!state) return 100;
  auto shared = state->lock();
  if (shared.poisoned()) return 100;
  return shared->store.data.alarm_volume_percent;
}

}  // namespace velmot::app
