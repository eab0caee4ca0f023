// Local reminders: calendar events of the source "local" that exist only in this state and are
// alarmed like any other event. The tray's quick reminders and the reminder dialog make them.
#pragma once

#include <cstdint>
#include <string_view>

#include "os/result.h"

namespace velmot::storage {
struct StateStore;
}

namespace velmot::ui {

// Inserts a 15-minute local event titled `title` (after the event-title rule) starting at
// `start_ms`, stamps the state's updated_at_ms with `now_ms` (settings times stay) and saves.
// Called with the state lock held. On a failed save the event stays in memory for the next
// save and the save's error is returned.
Status create_local_reminder(storage::StateStore& store, std::string_view title, std::uint64_t start_ms,
                             std::uint64_t now_ms);

}  // namespace velmot::ui
