#include "storage/cloud_state.h"

#include <cstddef>
#include <vector>

#include "os/os.h"
#include "os/path.h"
#include "storage/app_data_json.h"
#include "storage/cloud_merge.h"

namespace velmot::storage {

namespace {

// Far above any real state (years of tombstones stay below a few megabytes); a larger file in
// the shared folder is not a state document and is not loaded into memory.
constexpr std::size_t kMaxCloudFileBytes = 64u << 20;

std::string devices_folder(const std::string& cloud_folder) { return os::path_join(cloud_folder, "devices"); }
std::string shared_state_path(const std::string& cloud_folder) { return os::path_join(cloud_folder, "state.json"); }

// The document in a cloud file, or nothing when the file cannot be read or decoded.
std::optional<AppData> read_cloud_document(const std::string& path) {
  Result<std::string> bytes = os::read_file_range(path, 0, kMaxCloudFileBytes + 1);
  if (!bytes || bytes->size() > kMaxCloudFileBytes) return std::nullopt;
  Result<AppData> decoded = decode_app_data(*bytes);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

bool merge_cloud_file(AppData& local, const std::string& path) {
  const std::optional<AppData> remote = read_cloud_document(path);
  return remote && merge_remote_state(local, cloud_view(*remote));
}

// A file that carries no device name is rewritten in shared form when it holds a document.
Status rewrite_cloud_file(const std::string& path) {
  const std::optional<AppData> document = read_cloud_document(path);
  if (!document) return {};
  return write_document(path, cloud_view(*document));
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

bool pull_cloud_state(AppData& local, const std::string& cloud_folder, const std::string& device_id) {
  (void)device_id;  // this computer's own file is merged like any other
  bool changed = merge_cloud_file(local, shared_state_path(cloud_folder));
  const std::string devices = devices_folder(cloud_folder);
  Result<std::vector<os::DirEntry>> entries = os::list_directory(devices);
  if (!entries) return changed;
  for (const os::DirEntry& entry : *entries) {
    if (os::path_extension(entry.name) != "json") continue;
    changed = merge_cloud_file(local, os::path_join(devices, entry.name)) || changed;
  }
  return changed;
}

Status sync_cloud_state(StateStore& store) {
  store.last_cloud_write = store.clocks.monotonic_ms();
  if (!is_directory(store.cloud_folder)) store.cloud_folder = resolve_cloud_folder();
  if (!is_directory(store.cloud_folder)) return {};
  const std::string& cloud_folder = *store.cloud_folder;
  const std::string devices = devices_folder(cloud_folder);
  if (Status made = os::create_directories(devices); !made) return made;

  if (pull_cloud_state(store.data, cloud_folder, store.device_id)) {
    if (Status written = write_document(store.state_path, store.data); !written) return written;
  }
  const std::string own_name = store.device_id + ".json";
  if (Status written = write_document(os::path_join(devices, own_name), cloud_view(store.data)); !written) {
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
    if (Status rewritten = rewrite_cloud_file(os::path_join(devices, entry.name)); !rewritten) return rewritten;
  }
  if (Status rewritten = rewrite_cloud_file(shared_state_path(cloud_folder)); !rewritten) return rewritten;
  store.cloud_dirty = false;
  return {};
}

Status cloud_tick(StateStore& store) {
  if (!cloud_interval_passed(store, store.last_cloud_pull)) return {};
  bool newly_found = false;
  if (!parent_is_directory(store.cloud_folder)) {
    store.cloud_folder = resolve_cloud_folder();
    newly_found = store.cloud_folder.has_value();
  }
  if (store.cloud_folder) {
    const bool changed = pull_cloud_state(store.data, *store.cloud_folder, store.device_id);
    store.last_cloud_pull = store.clocks.monotonic_ms();
    if (changed || newly_found) return save_state(store);
  } else {
    store.last_cloud_pull = store.clocks.monotonic_ms();
  }
  if (store.cloud_dirty && cloud_interval_passed(store, store.last_cloud_write)) return flush_cloud_state(store);
  return {};
}

Status flush_cloud_state(StateStore& store) {
  if (!store.cloud_dirty) return {};
  store.data.schema_version = CURRENT_SCHEMA_VERSION;
  store.data.updated_at_ms = store.clocks.now_ms();
  return sync_cloud_state(store);
}

}  // namespace velmot::storage
