#include "calendar/feed/kept_feeds.h"

#include <nlohmann/json.hpp>

#include "os/os.h"
#include "os/path.h"
#include "storage/atomic_file.h"

namespace velmot::calendar::feed {

namespace {

using nlohmann::json;

constexpr storage::CalendarSource kSources[] = {storage::CalendarSource::outlook, storage::CalendarSource::google};
constexpr std::size_t kMaxFileBytes = 16 * 1024;  // two entries of the largest validators fit

// An absent or empty text reads as "", anything but a sendable text as damaged.
bool read_validator(const json& entry, const char* key, std::string& out) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return out.empty() || is_sendable_validator(out);
}

std::optional<KeptFeed> read_entry(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  KeptFeed kept;
  if (!read_validator(entry, "etag", kept.validators.etag) ||
      !read_validator(entry, "last_modified", kept.validators.last_modified)) {
    return std::nullopt;
  }
  const auto sha = entry.find("sha256");
  const auto at = entry.find("imported_at_ms");
  if (sha == entry.end() || !sha->is_string() || !os::is_sha256_hex(sha->get<std::string>())) return std::nullopt;
  if (at == entry.end() || !at->is_number_unsigned()) return std::nullopt;
  kept.body_sha256 = sha->get<std::string>();
  kept.imported_at_ms = at->get<std::uint64_t>();
  return kept;
}

}  // namespace

std::string encode_kept_feeds(const KeptFeeds& kept) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const storage::CalendarSource source : kSources) {
    const auto it = kept.find(source);
    if (it == kept.end()) continue;
    nlohmann::ordered_json entry;
    entry["etag"] = it->second.validators.etag;
    entry["last_modified"] = it->second.validators.last_modified;
    entry["sha256"] = it->second.body_sha256;
    entry["imported_at_ms"] = it->second.imported_at_ms;
    out[storage::calendar_source_name(source)] = std::move(entry);
  }
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

KeptFeeds decode_kept_feeds(std::string_view bytes) {
  json value;
  try {
    value = json::parse(bytes);
  } catch (const json::exception&) {
    return {};
  }
  if (!value.is_object()) return {};
  KeptFeeds out;
  for (const storage::CalendarSource source : kSources) {
    const auto it = value.find(storage::calendar_source_name(source));
    if (it == value.end()) continue;
    if (std::optional<KeptFeed> entry = read_entry(*it)) out.emplace(source, std::move(*entry));
  }
  return out;
}

std::string kept_feeds_path(std::string_view state_path) {
  return os::path_join(os::path_parent(state_path).value_or(std::string_view()), kKeptFeedsFileName);
}

KeptFeeds load_kept_feeds(const std::string& path) {
  Result<std::string> bytes = os::read_file_range(path, 0, kMaxFileBytes + 1);
  if (!bytes || bytes->size() > kMaxFileBytes) return {};
  return decode_kept_feeds(*bytes);
}

Status save_kept_feeds(const std::string& path, const KeptFeeds& kept) {
  return storage::write_file_atomically(path, encode_kept_feeds(kept));
}

Status forget_kept_feed(const std::string& path, storage::CalendarSource source) {
  KeptFeeds kept = load_kept_feeds(path);
  if (kept.erase(source) == 0) return {};
  return save_kept_feeds(path, kept);
}

}  // namespace velmot::calendar::feed
