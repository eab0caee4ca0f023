// How long a server's Retry-After header asks the client to wait: a number of seconds, or an
// HTTP date (the preferred form, and the two obsolete ones a recipient must still read).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmot::calendar::feed {

// The longest wait a server can ask of a feed; a longer one is cut to this.
inline constexpr std::chrono::milliseconds kMaxServerWait{3'600'000};

// The wait from `now_ms`, at most kMaxServerWait; a date already past asks for no wait. None
// when the value is neither form.
std::optional<std::chrono::milliseconds> retry_after_delay(std::string_view value, std::uint64_t now_ms);

// Seconds since the epoch of "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" or
// "Sun Nov  6 08:49:37 1994"; none for anything else. A two-digit year more than 50 years ahead
// of `now_ms` is read in the past century.
std::optional<std::int64_t> parse_http_date(std::string_view text, std::uint64_t now_ms);

}  // namespace velmot::calendar::feed
