/*
 * Sorts one fetch into a transport failure, a status outside 2xx or a body, and keeps the
 * technical detail of a failure out of the returned message.
 */
#include "calendar/feed/feed_fetch.h"

#include "calendar/feed/fetch_trace.h"

namespace velmot::calendar::feed {

Result<std::string> download_result(Result<FeedResponse> fetched) {
  if (!fetched) {
    trace("fetch: WinHTTP request failed: " + fetched.error().text);
    return make_error(kCouldNotReachFeed);
  }
  if (fetched->status_code < 200 || fetched->status_code > 299) {
    return make_error("Calendar feed server returned HTTP " + std::to_string(fetched->status_code) + ".");
  }
  return std::move(fetched->body);
}

}  // namespace velmot::calendar::feed
