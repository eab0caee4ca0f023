// Any text either gets a refusal or an endpoint that keeps the check's promises and reads back
// to itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calendar/feed/feed_url.h"

namespace {
// Works in every build, unlike assert, which NDEBUG removes.
void require(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const velmot::Result<velmot::calendar::feed::HttpsEndpoint> got = velmot::calendar::feed::parse_feed_url(text);
  if (!got) return 0;
  const std::string& host = got->host;
  const std::string& target = got->path_and_query;
  require(!host.empty() && host.size() <= 253);
  // Capitals abort here, so the parser has to hand back a lowered host; a colon aborts too, so no
  // port may be left in it.
  for (char c : host) require((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.');
  require(!target.empty() && target.front() == '/');
  // A space or line break would end the target early in an HTTP request line, and a # would start
  // a fragment.
  require(target.find_first_of("#\\ \t\r\n") == std::string::npos);
  // Rebuilt from the two checked parts, so whatever the parser normalised must already be in its
  // final form.
  const velmot::Result<velmot::calendar::feed::HttpsEndpoint> again =
      velmot::calendar::feed::parse_feed_url("https://" + host + target);
  require(again.ok() && *again == *got);
  return 0;
}
