// Which events this computer's own imports produced, per feed, kept beside state.json in
// calendar-feed-ids.json and never shared. A feed's import removes only what its previous import
// here produced and the new one no longer holds: another computer may subscribe to the same source
// through another link (or not yet have the link changed here), and its events are its own to remove.
#pragma once

#include <map>
#include <set>
#include <string>

#include "os/result.h"
#include "storage/app_data.h"

namespace velmot::storage {

// A source without an entry has nothing recorded yet (the first import after an update of the
// program, or after the file was lost), which is not the same as an import that produced nothing.
using FeedIds = std::map<CalendarSource, std::set<std::string>>;

inline constexpr const char* kFeedIdsFileName = "calendar-feed-ids.json";

// {"outlook":[ids],"google":[ids]}, compact, the ids sorted.
std::string encode_feed_ids(const FeedIds& ids);
// The record in `bytes`; anything that is not an object of arrays of text gives no record at
// all, so nothing is removed until the next import has recorded its ids again.
FeedIds decode_feed_ids(std::string_view bytes);

// The record in the file at `path`; a missing or unreadable file records nothing.
FeedIds load_feed_ids(const std::string& path);
// Replaces the file atomically.
Status save_feed_ids(const std::string& path, const FeedIds& ids);

}  // namespace velmot::storage
