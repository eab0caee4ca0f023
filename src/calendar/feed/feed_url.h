// The one strict check a calendar feed link passes before it is stored or downloaded: a plain
// HTTPS address on port 443 with a DNS-style host. The link is a secret (its path carries the
// calendar's private token), so every refusal is a fixed sentence without any part of the link.
#pragma once

#include <string>
#include <string_view>

#include "os/result.h"

namespace velmot::calendar::feed {

// The port is not stored: it is always 443.
struct HttpsEndpoint {
  std::string host;            // ASCII lower case
  std::string path_and_query;  // as written, always beginning with "/"
  bool operator==(const HttpsEndpoint&) const = default;
};

// Pure; callable from any thread. An empty text answers the must-start sentence.
Result<HttpsEndpoint> parse_feed_url(std::string_view text);

}  // namespace velmot::calendar::feed
