// One calendar feed downloaded with a single HTTPS GET on port 443, within fixed time limits and
// a fixed size cap. Each fetch opens and closes its own WinHTTP session; nothing is cached.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "calendar/feed/download_watch.h"
#include "calendar/feed/feed_url.h"
#include "calendar/feed_limit.h"
#include "os/result.h"
#include "shared_state/signals.h"

namespace velmot::calendar::feed {

inline constexpr const char* kFeedUserAgent = "Quorlin/0.2";
inline constexpr const char* kCouldNotReachFeed =
    "Could not reach the calendar feed. Check the connection and feed link.";

struct FeedResponse {
  std::uint32_t status_code = 0;
  std::string body;  // UTF-8, invalid sequences replaced with U+FFFD
};

// Besides WinHTTP's time-outs for each step: the whole download ends by `deadline`, and at once
// when `stop` is set.
struct FetchLimits {
  std::chrono::milliseconds deadline = kFeedDeadline;
  const std::atomic<bool>* stop = &shared_state::stop_requested;
};

// Windows build only. Any HTTP status is a response; failures are detailed texts for the trace.
// A download past the deadline fails as the step that was waiting timed out; one cancelled by
// the stop request, as cancelled.
Result<FeedResponse> fetch_feed(const HttpsEndpoint& endpoint);
// Windows build only. The body of a 2xx answer, or a user-facing message (see download_result).
Result<std::string> download_feed(const HttpsEndpoint& endpoint);

// The sync worker's view of one fetch: a failure becomes kCouldNotReachFeed (its detail goes only
// to the trace), a status outside 200..299 "Calendar feed server returned HTTP {}.", and
// otherwise the body.
Result<std::string> download_result(Result<FeedResponse> fetched);

}  // namespace velmot::calendar::feed
