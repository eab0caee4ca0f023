// For tests only: the fetch of feed_fetch.h against a loopback server on a port of the test's
// choosing. A validated link always means port 443, and nothing in the product calls this.
#pragma once

#include <cstdint>

#include "calendar/feed/feed_fetch.h"

namespace velmot::calendar::feed::test_port {

Result<FeedResponse> fetch_feed_on_port(const HttpsEndpoint& endpoint, std::uint16_t port,
                                        const FetchLimits& limits = {}, const FeedValidators& validators = {});

}  // namespace velmot::calendar::feed::test_port
