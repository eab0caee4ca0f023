// What the sync worker keeps of each feed's last good answer, so that the next request can be
// conditional and an unchanged body is not imported again: the answer's validators, the SHA-256
// of its body and when that body was last imported. Held in memory by the worker and, for the
// first request after a start, in calendar-feed-validators.json beside state.json. The file is
// the program's own, never shared, and holds no link: only the feed's name and these values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "calendar/feed/feed_fetch.h"
#include "os/result.h"
#include "storage/app_data.h"

namespace velmot::calendar::feed {

struct KeptFeed {
  FeedValidators validators;
  std::string body_sha256;  // 64 lowercase hexadecimal digits
  std::uint64_t imported_at_ms = 0;
  bool operator==(const KeptFeed&) const = default;
};

using KeptFeeds = std::map<storage::CalendarSource, KeptFeed>;

inline constexpr const char* kKeptFeedsFileName = "calendar-feed-validators.json";

// {"outlook":{"etag":..,"last_modified":..,"sha256":..,"imported_at_ms":..},"google":{..}}
std::string encode_kept_feeds(const KeptFeeds& kept);
// A feed whose entry is damaged in any way is left out: its next request is then unconditional.
KeptFeeds decode_kept_feeds(std::string_view bytes);

// The file beside the state file at `state_path`.
std::string kept_feeds_path(std::string_view state_path);
// A missing or unreadable file keeps nothing.
KeptFeeds load_kept_feeds(const std::string& path);
// Replaces the file atomically.
Status save_kept_feeds(const std::string& path, const KeptFeeds& kept);
// Drops what the file keeps for `source` (the feed's link changed); nothing to drop is success.
Status forget_kept_feed(const std::string& path, storage::CalendarSource source);

}  // namespace velmot::calendar::feed
