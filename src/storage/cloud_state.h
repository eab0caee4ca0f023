// The parts of cloud sharing that the state store calls. All run with the shared state lock held.
#pragma once

#include <optional>
#include <string>

#include "os/result.h"
#include "storage/app_data.h"
#include "storage/state_store.h"

namespace velmot::storage {

// The cloud folder ("Quorlin" in the first OneDrive folder that exists), which may not exist yet.
std::optional<std::string> resolve_cloud_folder();

// "device-" and the SHA-256 digest of the computer name, a NUL and the user name.
std::string device_id();

// Merges the cloud copies of the other computers into `local`; true when anything changed.
// Never fails: unreadable files and folders are skipped.
bool pull_cloud_state(AppData& local, const std::string& cloud_folder, const std::string& device_id);

// The cloud pass: writes this computer's shared copy and rewrites the other readable copies.
// Marks the pass begun whatever the outcome; clears cloud_dirty only after a complete pass.
Status sync_cloud_state(StateStore& store);

// The periodic check of the media watcher loop; returns an error text for the panel warning.
std::optional<std::string> cloud_tick(StateStore& store);

// Writes unshared changes at once, regardless of the 60-second spacing (used at shutdown).
std::optional<std::string> flush_cloud_state(StateStore& store);

}  // namespace velmot::storage
