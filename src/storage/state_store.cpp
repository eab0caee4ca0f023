#include "storage/state_store.h"

#include <utility>

#include "os/local_app_data.h"
#include "os/os.h"
#include "os/path.h"
#include "storage/app_data_json.h"
#include "storage/atomic_file.h"
#include "storage/calendar_horizon.h"
#include "storage/cloud_state.h"
#include "storage/media_keys.h"
#include "storage/state_file.h"

namespace velmot::storage {

StoreClocks system_clocks() {
  return {&os::now_ms, [] { return static_cast<MonotonicMs>(os::monotonic_ms()); }};
}

bool cloud_interval_passed(const StateStore& store, MonotonicMs instant) {
  return store.clocks.monotonic_ms() - instant >= kCloudIntervalMs;
}

Result<std::string> data_folder() {
  if (const std::optional<std::string> local = os::local_app_data()) return os::path_join(*local, "Quorlin");
  Result<std::string> current = os::current_directory();
  if (!current) return current.error();
  return os::path_join(*current, ".quorlin-data");
}

Result<StateStore> open_store() {
  Result<std::string> folder = data_folder();
  if (!folder) return folder.error();
  return open_store_in(*folder);
}

Result<StateStore> open_store_in(const std::string& folder, StoreClocks clocks) {
  if (Status made = os::create_directories(folder); !made) return made.error();
  StateStore store;
  store.clocks = std::move(clocks);
  store.state_path = os::path_join(folder, "state.json");
  store.feed_ids = load_feed_ids(feed_ids_path(store));
  store.cloud_folder = resolve_cloud_folder();
  store.device_id = device_id();

  Result<AppData> loaded = load_state_file(store.state_path, store.clocks.now_ms);
  if (!loaded) return loaded.error();
  store.data = std::move(loaded).value();
  AppData& data = store.data;
  // Documents older than schema 6 kept their settings' time in updated_at_ms.
  if (data.schema_version < CURRENT_SCHEMA_VERSION && data.settings_updated_at_ms == 0) {
    data.settings_updated_at_ms = data.updated_at_ms;
  }
  // Runs before the pull, so the local entries already carry keys of the current scheme when the
  // cloud copies come in.
  normalize_media_map(data.media);
  // The result is dropped on purpose: opening goes on with the local data whatever the pull
  // reports.
  if (store.cloud_folder) (void)pull_cloud_state(data, *store.cloud_folder, store.device_id, store.clocks.now_ms());
  // Set only now, because the settings check above needs the version the file came with.
  data.schema_version = CURRENT_SCHEMA_VERSION;

  const MonotonicMs now = store.clocks.monotonic_ms();
  store.last_cloud_pull = now;
  // With a clock at 5000 this gives -55000, and the difference of 60000 just meets the interval.
  store.last_cloud_write = now - kCloudIntervalMs;  // the first save writes the own cloud file
  store.cloud_dirty = true;
  if (Status saved = save_state(store); !saved) return saved.error();
  return store;
}

Status write_document(const std::string& path, const AppData& data) {
  Result<std::string> bytes = encode_app_data(data);
  if (!bytes) return bytes.error();
  return write_file_atomically(path, *bytes);
}

std::string feed_ids_path(const StateStore& store) {
  const std::optional<std::string_view> folder = os::path_parent(store.state_path);
  return os::path_join(folder.value_or(std::string_view()), kFeedIdsFileName);
}

Result<bool> write_state_if_changed(StateStore& store, std::optional<std::uint64_t> stamp) {
  AppData& data = store.data;
  data.schema_version = CURRENT_SCHEMA_VERSION;
  const std::uint64_t time = stamp.value_or(data.updated_at_ms);
  // The document is encoded with the time of the last write, so that only real changes can make
  // the bytes differ. With a last write at 1000 and a stamp of 5000, equal bytes leave the time at
  // 1000 and return false; otherwise 5000 is set and the document is encoded again.
  if (store.written_state) {
    data.updated_at_ms = store.written_state_at_ms;
    Result<std::string> unstamped = encode_app_data(data);
    if (!unstamped) {
      data.updated_at_ms = time;
      return unstamped.error();
    }
    if (*unstamped == *store.written_state) return false;
  }
  data.updated_at_ms = time;
  Result<std::string> bytes = encode_app_data(data);
  if (!bytes) return bytes.error();
  if (Status written = write_file_atomically(store.state_path, *bytes); !written) return written.error();
  // Remembered only after the write succeeded; after a failure the next save still differs from
  // the old bytes and tries again.
  store.written_state = std::move(bytes).value();
  store.written_state_at_ms = time;
  return true;
}

Status save_state(StateStore& store, const CloudReadAhead* read_ahead) {
  const std::uint64_t now = store.clocks.now_ms();
  drop_expired_tombstones(store.data.calendar_event_tombstones, now);
  Result<bool> written = write_state_if_changed(store, now);
  if (!written) return written.error();
  if (*written) store.cloud_dirty = true;
  if (cloud_interval_passed(store, store.last_cloud_write)) return sync_cloud_state(store, read_ahead);
  return {};
}

}  // namespace velmot::storage
