// One pass of the calendar sync worker: read the protected links, download and import each
// configured feed without the state lock, merge each result under the lock unless its link
// changed meanwhile, then write the panel's status line and warn through a balloon once per run
// of the same failure. The services are parameters so that the pass is tested without Windows.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/feed/credential_vault.h"
#include "calendar/feed/feed_url.h"
#include "os/result.h"
#include "shared_state/shared_state.h"
#include "storage/app_data.h"

namespace velmot::calendar {

struct SyncServices {
  std::function<feed::LoadedCredentials()> load_credentials;
  // The body of the feed, or a user-facing message.
  std::function<Result<std::string>(const feed::HttpsEndpoint&)> download;
  std::function<Result<std::vector<storage::CalendarEvent>>(std::string_view, storage::CalendarSource)> import;
  // False when the balloon could not be shown (no tray icon yet).
  std::function<bool(std::string_view)> show_balloon;
  std::function<void()> request_repaint;
};

inline constexpr const char* kCredentialsUnreadableBalloon = "Calendar credentials could not be read";

// `last_warning` lives as long as the worker: the text of the last balloon shown, so that the
// same failure is not announced on every pass.
void run_sync_pass(shared_state::SharedStateLock& state, const SyncServices& services, std::string& last_warning);

}  // namespace velmot::calendar
