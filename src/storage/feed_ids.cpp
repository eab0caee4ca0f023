/*
 * Turns the per-feed id sets into JSON text and back, and loads and saves that text as a file.
 * Reading is all or nothing: an unreadable file or a record of the wrong shape ends in an empty
 * record, not in an error.
 */
#include "storage/feed_ids.h"

#include <nlohmann/json.hpp>

#include "os/os.h"
#include "storage/atomic_file.h"

namespace velmot::storage {

namespace {

using nlohmann::json;

// Far above the ids of two feeds at the import's own limit.
constexpr std::size_t kMaxFeedIdsBytes = 64u << 20;

constexpr CalendarSource kFeedSources[] = {CalendarSource::outlook, CalendarSource::google};

}  // namespace

std::string encode_feed_ids(const FeedIds& ids) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const CalendarSource source : kFeedSources) {
    if (const auto it = ids.find(source); it != ids.end()) out[calendar_source_name(source)] = it->second;
  }
  // Ids that are not valid UTF-8 get replacement characters; the default handler would throw here.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

FeedIds decode_feed_ids(std::string_view bytes) {
  json value;
  try {
    value = json::parse(bytes);
  } catch (const json::exception&) {
    return {};
  }
  if (!value.is_object()) return {};
  FeedIds out;
  for (const CalendarSource source : kFeedSources) {
    const auto it = value.find(calendar_source_name(source));
    if (it == value.end()) continue;
    if (!it->is_array()) return {};
    // The entry is made before its ids are read, so an empty array stays distinct from an absent
    // feed.
    std::set<std::string>& ids = out[source];
    for (const json& id : *it) {
      if (!id.is_string()) return {};
      ids.insert(id.get<std::string>());
    }
  }
  return out;
}

FeedIds load_feed_ids(const std::string& path) {
  // The extra byte tells a file exactly at the limit from a longer one.
  Result<std::string> bytes = os::read_file_range(path, 0, kMaxFeedIdsBytes + 1);
  if (!bytes || bytes->size() > kMaxFeedIdsBytes) return {};
  return decode_feed_ids(*bytes);
}

Status save_feed_ids(const std::string& path, const FeedIds& ids) {
  return write_file_atomically(path, encode_feed_ids(ids));
}

}  // namespace velmot::storage
