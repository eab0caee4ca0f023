/*
 * Locates the shared folder and derives this computer's identity from environment values, and
 * recognises file names built from such an identity.
 */
#include "storage/cloud_identity.h"

#include "os/path.h"

namespace velmot::storage {

namespace {

std::string env_or(const EnvReader& env, std::string_view name, std::string_view fallback) {
  os::EnvValue value = env(name);
  return value.kind == os::EnvKind::set ? std::move(value.value) : std::string(fallback);
}

}  // namespace

std::optional<std::string> resolve_cloud_folder(const EnvReader& env) {
  for (const std::string_view name : {"OneDrive", "OneDriveConsumer", "OneDriveCommercial"}) {
    const os::EnvValue value = env(name);
    // An unusable value moves the search on, so a OneDrive variable naming a folder that is gone
    // does not hide a good OneDriveCommercial.
    if (value.kind != os::EnvKind::set || value.value.empty()) continue;
    const Result<os::FileInfo> info = os::file_info(value.value);
    if (info.ok() && info->is_directory) return os::path_join(value.value, "Quorlin");
  }
  return std::nullopt;
}

std::string device_id(const EnvReader& env) {
  std::string identity = env_or(env, "COMPUTERNAME", "windows-device");
  // Keeps the two names apart: without it, AB with C and A with BC would give the same digest.
  identity.push_back('\0');
  identity += env_or(env, "USERNAME", "user");
  return "device-" + os::sha256_hex(identity);
}

bool is_device_file_name(std::string_view path) {
  constexpr std::string_view kPrefix = "device-";
  if (os::path_extension(path) != "json") return false;
  const std::string_view stem = os::path_stem(path).value_or("");
  return stem.starts_with(kPrefix) && os::is_sha256_hex(stem.substr(kPrefix.size()));
}

}  // namespace velmot::storage
