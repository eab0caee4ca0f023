// Who this computer is in the cloud folder, and where that folder lies. The environment is read
// through a reader so that callers (and tests) can supply their own values.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "os/os.h"

namespace velmot::storage {

using EnvReader = std::function<os::EnvValue(std::string_view name)>;

// "Quorlin" inside the first of OneDrive, OneDriveConsumer and OneDriveCommercial that is set and
// names an existing directory. The "Quorlin" folder itself may not exist; it is never created,
// so sharing stays off until the user makes it.
std::optional<std::string> resolve_cloud_folder(const EnvReader& env = os::get_env);

// "device-" and the SHA-256 digest, in lowercase hexadecimal, of the computer name (COMPUTERNAME,
// or "windows-device"), a NUL and the user name (USERNAME, or "user"). A fallback replaces a
// variable that is unset or not valid Unicode; a set but empty value is used as it is.
std::string device_id(const EnvReader& env = os::get_env);

// True for the name of a file a computer writes for itself: "device-" and 64 hexadecimal digits
// (either case) with the extension "json", exactly.
bool is_device_file_name(std::string_view path);

}  // namespace velmot::storage
