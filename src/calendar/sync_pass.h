// One pass of the calendar sync worker: read the protected links, download and import each
// configured feed without the state lock, merge each result under the lock unless its link
// changed meanwhile, then write the panel's status line and warn through a balloon once per run
// of the same failure. A feed's request is conditional on its last good answer, an answer that
// did not change is neither imported nor written, and a failing feed is asked less and less
// often (sync_schedule.h). The services are parameters so that the pass is tested without Windows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/feed/credential_vault.h"
#include "calendar/feed/feed_fetch.h"
#include "calendar/feed/feed_url.h"
#include "calendar/feed/kept_feeds.h"
#include "calendar/sync_schedule.h"
#include "os/result.h"
#include "shared_state/shared_state.h"
#include "storage/app_data.h"

namespace velmot::calendar {

struct SyncServices {
  std::function<feed::LoadedCredentials()> load_credentials;
  // One request, conditional when the validators are not empty.
  std::function<feed::FeedDownload(const feed::HttpsEndpoint&, const feed::FeedValidators&)> download;
  std::function<Result<std::vector<storage::CalendarEvent>>(std::string_view, storage::CalendarSource)> import;
  // False when the balloon could not be shown (no tray icon yet).
  std::function<bool(std::string_view)> show_balloon;
  std::function<void()> request_repaint;
  std::function<std::uint64_t()> now_ms;       // wall time
  std::function<std::int64_t()> monotonic_ms;  // for the waits between tries
};

inline constexpr const char* kCredentialsUnreadableBalloon = "Calendar credentials could not be read";

// An unchanged feed is still downloaded and imported whole this often: the import places
// recurring events in a window that moves with the clock, so the same text yields new
// occurrences as the days pass.
inline constexpr std::chrono::milliseconds kReimportAfter{6 * 3'600'000};

// What the worker keeps from pass to pass, for as long as it runs.
struct SyncMemory {
  // The text of the last balloon shown, so that the same failure is not announced every pass.
  std::string last_warning;
  struct Feed {
    std::optional<feed::KeptFeed> kept;  // of the last good answer
    FeedSchedule schedule;
  };
  Feed feeds[2];           // Outlook, Google
  bool kept_read = false;  // the kept file is read by the first pass
};

// `asked`: the pass was asked for (Sync now, a saved dialog, the start), so no feed waits.
void run_sync_pass(shared_state::SharedStateLock& state, const SyncServices& services, SyncMemory& memory, bool asked);

}  // namespace velmot::calendar
