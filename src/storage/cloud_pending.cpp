// Stand-ins for cloud sharing until it arrives: the program behaves as on a computer without a
// cloud folder. No folder is found, nothing is pulled, and a due cloud pass only marks itself
// begun, leaving cloud_dirty true. Replace this file with the real implementation.
#include <string>

#include "os/os.h"
#include "storage/cloud_state.h"

namespace velmot::storage {

std::optional<std::string> resolve_cloud_folder() { return std::nullopt; }

std::string device_id() {
  const auto value_or = [](const char* name, const char* fallback) {
    const os::EnvValue v = os::get_env(name);
    return v.kind == os::EnvKind::set ? v.value : std::string(fallback);
  };
  std::string identity = value_or("COMPUTERNAME", "windows-device");
  identity.push_back('\0');
  identity += value_or("USERNAME", "user");
  return "device-" + os::sha256_hex(identity);
}

bool pull_cloud_state(AppData&, const std::string&, const std::string&) { return false; }

Status sync_cloud_state(StateStore& store) {
  store.last_cloud_write = store.clocks.monotonic_ms();
  store.cloud_folder = resolve_cloud_folder();
  return {};
}

std::optional<std::string> flush_cloud_state(StateStore& store) {
  if (!store.cloud_dirty) return std::nullopt;
  store.data.schema_version = CURRENT_SCHEMA_VERSION;
  store.data.updated_at_ms = store.clocks.now_ms();
  if (Status synced = sync_cloud_state(store); !synced) return synced.error().text;
  return std::nullopt;
}

std::optional<std::string> cloud_tick(StateStore& store) {
  if (!cloud_interval_passed(store, store.last_cloud_pull)) return std::nullopt;
  store.cloud_folder = resolve_cloud_folder();
  store.last_cloud_pull = store.clocks.monotonic_ms();
  if (store.cloud_dirty && cloud_interval_passed(store, store.last_cloud_write)) return flush_cloud_state(store);
  return std::nullopt;
}

}  // namespace velmot::storage
