#include "calendar/feed/feed_fetch.h"

#include <algorithm>

#include "calendar/feed/fetch_trace.h"
#include "calendar/feed/retry_after.h"

namespace velmot::calendar::feed {

namespace {

std::string sendable_or_empty(std::string value) { return is_sendable_validator(value) ? std::move(value) : ""; }

}  // namespace

bool is_sendable_validator(std::string_view value) {
  return !value.empty() && value.size() <= 1024 &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

FeedDownload download_result(Result<FeedResponse> fetched, const FeedValidators& sent, std::uint64_t now_ms) {
  FeedDownload out;
  if (!fetched) {
    trace("fetch: WinHTTP request failed: " + fetched.error().text);
    out.message = kCouldNotReachFeed;
    return out;
  }
  const std::uint32_t status = fetched->status_code;
  if (status == 304 && !sent.empty()) {
    out.kind = FeedDownload::Kind::not_modified;
    return out;
  }
  if (status >= 200 && status <= 299) {
    out.kind = FeedDownload::Kind::body;
    out.body = std::move(fetched->body);
    out.validators = {sendable_or_empty(std::move(fetched->validators.etag)),
                      sendable_or_empty(std::move(fetched->validators.last_modified))};
    return out;
  }
  out.message = "Calendar feed server returned HTTP " + std::to_string(status) + ".";
  if ((status == 429 || status == 503) && !fetched->retry_after.empty()) {
    out.retry_after = retry_after_delay(fetched->retry_after, now_ms);
  }
  return out;
}

}  // namespace velmot::calendar::feed
