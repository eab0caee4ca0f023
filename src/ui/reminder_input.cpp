/*
 * Checks the two typed fields, then stores the reminder under the state's lock. The outcome is
 * left in the shared warning, which a success clears.
 */
#include "ui/reminder_input.h"

#include <string>

#include "os/saturating.h"
#include "os/text.h"
#include "shared_state/shared_state.h"
#include "ui/local_reminder.h"

namespace velmot::ui {

namespace {
constexpr std::uint32_t kMostMinutes = 10080;  // one week
}

std::optional<std::uint32_t> parse_reminder_minutes(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so value is below 2^32 before the next multiplication and the
    // 64-bit arithmetic cannot wrap. 4294967295 passes and 4294967296 does not.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

bool add_reminder_from_fields(shared_state::SharedStateLock* state, std::string_view title_field,
                              std::string_view minutes_field, std::uint64_t now_ms) {
  const std::string_view title = os::trim_white_space(title_field);
  const std::optional<std::uint32_t> minutes = parse_reminder_minutes(os::trim_white_space(minutes_field));
  const bool valid = !title.empty() && minutes && *minutes >= 1 && *minutes <= kMostMinutes;
  if (!state) return false;
  auto shared = state->lock();
  // Comes before the validity check because even the input warning is written to the shared state.
  if (shared.poisoned()) return false;
  if (!valid) {
    shared->warning = std::string(kReminderInputWarning);
    return false;
  }
  // Widened to 64 bits before multiplying: 30 minutes add 1800000 ms to now_ms.
  const std::uint64_t start_ms = os::add_saturating(now_ms, std::uint64_t{*minutes} * 60000);
  if (Status made = create_local_reminder(shared->store, title, start_ms, now_ms); !made) {
    shared->warning = made.error().text;
    return false;
  }
  shared->warning.reset();
  return true;
}

}  // namespace velmot::ui
