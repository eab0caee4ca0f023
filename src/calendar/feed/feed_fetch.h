// One calendar feed downloaded with a single HTTPS GET on port 443, within fixed time limits and
// a fixed size cap, compressed where the system can inflate it, and conditional when the
// validators of the last good answer are known. Each fetch opens and closes its own WinHTTP
// session; the caller keeps the validators.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/feed/download_watch.h"
#include "calendar/feed/feed_url.h"
#include "calendar/feed_limit.h"
#include "os/result.h"
#include "shared_state/signals.h"

namespace velmot::calendar::feed {

inline constexpr const char* kFeedUserAgent = "Quorlin/0.2";
inline constexpr const char* kCouldNotReachFeed =
    "Could not reach the calendar feed. Check the connection and feed link.";

// The ETag and Last-Modified of an answer, as the server wrote them; empty when it sent none.
// A conditional request sends them back as If-None-Match and If-Modified-Since.
struct FeedValidators {
  std::string etag;
  std::string last_modified;
  bool empty() const { return etag.empty() && last_modified.empty(); }
  bool operator==(const FeedValidators&) const = default;
};

struct FeedResponse {
  std::uint32_t status_code = 0;
  std::string body;  // UTF-8, invalid sequences replaced with U+FFFD; inflated when it came compressed
  FeedValidators validators;
  std::string retry_after;  // the Retry-After header, empty when absent
};

// Besides WinHTTP's time-outs for each step: the whole download ends by `deadline`, and at once
// when `stop` is set.
struct FetchLimits {
  std::chrono::milliseconds deadline = kFeedDeadline;
  const std::atomic<bool>* stop = &shared_state::stop_requested;
};

// A validator fit to be sent back in a request header: 1 to 1024 bytes of visible ASCII and
// blanks, nothing that could end the header line.
bool is_sendable_validator(std::string_view value);

// What the sync worker learns from one download.
struct FeedDownload {
  enum class Kind { body, not_modified, failed };
  Kind kind = Kind::failed;
  std::string body;           // body: the feed's text
  FeedValidators validators;  // body: the answer's own, those that may be sent back
  std::string message;        // failed: a user-facing message
  // failed: how long a 429 or 503 answer asked to wait (Retry-After), at most kMaxServerWait.
  std::optional<std::chrono::milliseconds> retry_after;
};

// Windows build only. Any HTTP status is a response; failures are detailed texts for the trace.
// A download past the deadline fails as the step that was waiting timed out; one cancelled by
// the stop request, as cancelled. Non-empty `validators` make the request conditional.
Result<FeedResponse> fetch_feed(const HttpsEndpoint& endpoint, const FeedValidators& validators = {});
// Windows build only. fetch_feed as the sync worker sees it (see download_result).
FeedDownload download_feed(const HttpsEndpoint& endpoint, const FeedValidators& validators);

// The sync worker's view of one fetch made with `sent` validators at `now_ms`: a failure becomes
// kCouldNotReachFeed (its detail goes only to the trace); a 304 to a conditional request is
// not_modified; a 2xx is the body with the validators fit to be sent back (a value with control
// characters, or beyond 1024 bytes, is dropped); any other status is "Calendar feed server
// returned HTTP {}.", with the wait a 429 or 503 asked for.
FeedDownload download_result(Result<FeedResponse> fetched, const FeedValidators& sent, std::uint64_t now_ms);

}  // namespace velmot::calendar::feed
