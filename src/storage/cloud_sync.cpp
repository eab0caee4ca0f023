#include "storage/cloud_state.h"

#include <cstddef>
#include <vector>

#include "os/os.h"
#include "os/path.h"
#include "os/saturating.h"
#include "storage/app_data_json.h"
#include "storage/atomic_file.h"
#include "storage/calendar_horizon.h"
#include "storage/cloud_merge.h"
#include "storage/stamp_trust.h"

namespace velmot::storage {

namespace {

// Far above any real state (years of tombstones stay below a few megabytes); a larger file in
// the shared folder is not a state document and is not loaded into memory.
constexpr std::size_t kMaxCloudFileBytes = 64u << 20;

std::string devices_folder(const std::string& cloud_folder) { return os::path_join(cloud_folder, "devices"); }
std::string shared_state_path(const std::string& cloud_folder) { return os::path_join(cloud_folder, "state.json"); }

bool same_file_state(const os::FileInfo& a, const os::FileInfo& b) {
  return a.exists == b.exists && a.is_regular == b.is_regular && a.size == b.size &&
         a.modified_unix_seconds == b.modified_unix_seconds;
}

// The reads of one tick or pass: a file read ahead whose size and time have stayed is taken as
// read then; any other is read now.
class CloudReader {
 public:
  CloudReader(const CloudReadAhead* ahead, const std::string& cloud_folder)
      : ahead_(ahead && ahead->cloud_folder == cloud_folder ? ahead : nullptr) {}

  std::optional<std::string> operator()(const std::string& path) const {
    if (ahead_) {
      for (const CloudReadAhead::File& file : ahead_->files) {
        if (file.path != path) continue;
        const Result<os::FileInfo> now = os::file_info(path);
        if (now && same_file_state(*now, file.info)) return file.bytes;
        break;
      }
    }
    return read_cloud_file(path);
  }

 private:
  const CloudReadAhead* ahead_;
};

std::optional<AppData> decode_cloud_document(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  Result<AppData> decoded = decode_app_data(*bytes);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

// What this computer's own file held when the pull read it.
struct OwnFile {
  std::optional<std::string> bytes;
  std::optional<std::uint64_t> document_time;  // when it decoded
};

// Merges the document read from a cloud file; `own` keeps what was read, for the caller that is
// about to write the same file.
bool merge_cloud_file(AppData& local, const std::string& path, std::uint64_t now_ms, const CloudReader& reader,
                      OwnFile* own = nullptr) {
  std::optional<std::string> read = reader(path);
  std::optional<AppData> remote = decode_cloud_document(read);
  if (own) *own = {std::move(read), remote ? std::optional(remote->updated_at_ms) : std::nullopt};
  if (!remote || past_mark_horizon(*remote, now_ms)) return false;
  AppData view = cloud_view(*remote);
  // What this computer has let go of stays gone, whatever another computer still holds.
  drop_expired_tombstones(view.calendar_event_tombstones, now_ms);
  drop_ended_events(view.calendar_events, now_ms);
  return merge_remote_state(local, view, trusted_until(now_ms));
}

// Writes `bytes` unless the file holds them already (`held`, as last read).
Status write_if_different(const std::string& path, const std::string& bytes, const std::optional<std::string>& held) {
  if (held == bytes) return {};
  return write_file_atomically(path, bytes);
}

// A file that carries no device name is rewritten in shared form when it holds a document that
// is not in that form yet.
Status rewrite_cloud_file(const std::string& path, const CloudReader& reader) {
  const std::optional<std::string> bytes = reader(path);
  const std::optional<AppData> document = decode_cloud_document(bytes);
  if (!document) return {};
  Result<std::string> shared = encode_app_data(cloud_view(*document));
  if (!shared) return shared.error();
  return write_if_different(path, *shared, bytes);
}

// Writes this computer's view unless its file holds it already. The document time alone is
// nothing new: no merge of a current document uses it, and while a video that is not shared
// plays, it is all that would change, every minute. Only a time half-way to the mark horizon is
// renewed, or the other computers would stop merging the file of one that is on but idle.
Status write_own_file(const std::string& path, AppData view, const OwnFile& held) {
  if (held.document_time && os::add_saturating(*held.document_time, kTombstoneKeptMs / 2) >= view.updated_at_ms) {
    const std::uint64_t time = view.updated_at_ms;
    view.updated_at_ms = *held.document_time;
    Result<std::string> as_held = encode_app_data(view);
    if (!as_held) return as_held.error();
    if (*as_held == held.bytes) return {};
    view.updated_at_ms = time;
  }
  Result<std::string> bytes = encode_app_data(view);
  if (!bytes) return bytes.error();
  return write_if_different(path, *bytes, held.bytes);
}

// The pull of pull_cloud_state; `own` receives what this computer's own file held.
bool pull_documents(AppData& local, const std::string& cloud_folder, const std::string& device_id, std::uint64_t now_ms,
                    const CloudReader& reader, OwnFile* own) {
  bool changed = merge_cloud_file(local, shared_state_path(cloud_folder), now_ms, reader);
  const std::string devices = devices_folder(cloud_folder);
  Result<std::vector<os::DirEntry>> entries = os::list_directory(devices);
  if (!entries) return changed;
  const std::string own_name = device_id + ".json";
  for (const os::DirEntry& entry : *entries) {
    if (os::path_extension(entry.name) != "json") continue;
    // This computer's own file is merged like any other.
    const bool is_own = entry.name == own_name;
    changed =
        merge_cloud_file(local, os::path_join(devices, entry.name), now_ms, reader, is_own ? own : nullptr) || changed;
  }
  return changed;
}

bool is_directory(const std::optional<std::string>& path) {
  if (!path) return false;
  const Result<os::FileInfo> info = os::file_info(*path);
  return info.ok() && info->is_directory;
}

bool parent_is_directory(const std::optional<std::string>& path) {
  if (!path) return false;
  const std::optional<std::string_view> parent = os::path_parent(*path);
  return parent && is_directory(std::string(*parent));
}

}  // namespace

std::optional<std::string> read_cloud_file(const std::string& path) {
  Result<std::string> bytes = os::read_file_range(path, 0, kMaxCloudFileBytes + 1);
  if (!bytes || bytes->size() > kMaxCloudFileBytes) return std::nullopt;
  return std::move(bytes).value();
}

std::optional<std::string> cloud_folder_due(const StateStore& store) {
  const bool pull_due = cloud_interval_passed(store, store.last_cloud_pull);
  const bool flush_due = store.cloud_dirty && cloud_interval_passed(store, store.last_cloud_write);
  if (!pull_due && !flush_due) return std::nullopt;
  if (!is_directory(store.cloud_folder)) return std::nullopt;
  return store.cloud_folder;
}

CloudReadAhead read_cloud_ahead(const std::string& cloud_folder, const CloudFileRead& read) {
  CloudReadAhead ahead{cloud_folder, {}};
  const auto add = [&](std::string path) {
    const Result<os::FileInfo> info = os::file_info(path);
    if (!info) return;  // read under the lock, if at all
    std::optional<std::string> bytes = read(path);
    ahead.files.push_back({std::move(path), *info, std::move(bytes)});
  };
  add(shared_state_path(cloud_folder));
  const std::string devices = devices_folder(cloud_folder);
  if (Result<std::vector<os::DirEntry>> entries = os::list_directory(devices)) {
    for (const os::DirEntry& entry : *entries) {
      if (os::path_extension(entry.name) == "json") add(os::path_join(devices, entry.name));
    }
  }
  return ahead;
}

bool pull_cloud_state(AppData& local, const std::string& cloud_folder, const std::string& device_id,
                      std::uint64_t now_ms) {
  return pull_documents(local, cloud_folder, device_id, now_ms, CloudReader(nullptr, cloud_folder), nullptr);
}

Status sync_cloud_state(StateStore& store, const CloudReadAhead* read_ahead) {
  store.last_cloud_write = store.clocks.monotonic_ms();
  if (!is_directory(store.cloud_folder)) store.cloud_folder = resolve_cloud_folder();
  if (!is_directory(store.cloud_folder)) return {};
  const std::string& cloud_folder = *store.cloud_folder;
  const std::string devices = devices_folder(cloud_folder);
  if (Status made = os::create_directories(devices); !made) return made;

  const std::uint64_t now = store.clocks.now_ms();
  const CloudReader reader(read_ahead, cloud_folder);
  OwnFile own;
  const bool pulled = pull_documents(store.data, cloud_folder, store.device_id, now, reader, &own);
  if (drop_expired_tombstones(store.data.calendar_event_tombstones, now) || pulled) {
    if (Result<bool> written = write_state_if_changed(store, std::nullopt); !written) return written.error();
  }
  // Rewritten only when its shared view changed: OneDrive uploads every write to every computer.
  const std::string own_name = store.device_id + ".json";
  if (Status written = write_own_file(os::path_join(devices, own_name), cloud_view(store.data), own); !written) {
    return written;
  }

  Result<std::vector<os::DirEntry>> entries = os::list_directory(devices);
  if (!entries) return entries.error();
  for (const os::DirEntry& entry : *entries) {
    // Files of other computers are theirs to write.
    if (entry.name == own_name || !entry.is_regular || os::path_extension(entry.name) != "json" ||
        is_device_file_name(entry.name)) {
      continue;
    }
    if (Status rewritten = rewrite_cloud_file(os::path_join(devices, entry.name), reader); !rewritten) return rewritten;
  }
  if (Status rewritten = rewrite_cloud_file(shared_state_path(cloud_folder), reader); !rewritten) return rewritten;
  store.cloud_dirty = false;
  return {};
}

Status cloud_tick(StateStore& store, const CloudReadAhead* read_ahead) {
  if (!cloud_interval_passed(store, store.last_cloud_pull)) return {};
  bool newly_found = false;
  if (!parent_is_directory(store.cloud_folder)) {
    store.cloud_folder = resolve_cloud_folder();
    newly_found = store.cloud_folder.has_value();
  }
  if (store.cloud_folder) {
    const bool changed = pull_documents(store.data, *store.cloud_folder, store.device_id, store.clocks.now_ms(),
                                        CloudReader(read_ahead, *store.cloud_folder), nullptr);
    store.last_cloud_pull = store.clocks.monotonic_ms();
    if (changed || newly_found) return save_state(store, read_ahead);
  } else {
    store.last_cloud_pull = store.clocks.monotonic_ms();
  }
  if (store.cloud_dirty && cloud_interval_passed(store, store.last_cloud_write)) {
    return flush_cloud_state(store, read_ahead);
  }
  return {};
}

Status flush_cloud_state(StateStore& store, const CloudReadAhead* read_ahead) {
  if (!store.cloud_dirty) return {};
  store.data.schema_version = CURRENT_SCHEMA_VERSION;
  store.data.updated_at_ms = store.clocks.now_ms();
  return sync_cloud_state(store, read_ahead);
}

}  // namespace velmot::storage
