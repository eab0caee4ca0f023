// The body of the "quorlin-calendar-sync" thread: one pass at once, then one per message on the
// calendar-sync channel or per 60 seconds without one (sooner when a waiting feed falls due).
// Each queued message starts one more pass, which asks every feed whatever its wait; repeated
// signals are not merged.
#pragma once

#include <atomic>
#include <chrono>

#include "calendar/sync_pass.h"
#include "shared_state/shared_state.h"
#include "shared_state/signal_channel.h"

namespace velmot::calendar {

inline constexpr std::chrono::milliseconds kSyncInterval{60000};

// Returns when `stop` is set (checked before each pass) or the channel is closed. A pass in
// progress is not interrupted.
void run_sync_worker(shared_state::SignalReceiver& signals, shared_state::SharedStateLock& state,
                     const SyncServices& services, const std::atomic<bool>& stop);

// The thread body with the real services. Windows build only.
void calendar_sync_worker(shared_state::SignalReceiver signals, shared_state::SharedStateHandle state);

}  // namespace velmot::calendar
