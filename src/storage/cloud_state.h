// Sharing the state with the user's other computers through the cloud folder: each computer
// writes its own device file there, reads the files of the others and merges them in. All of it
// runs with the shared state lock held; the 60-second spacing uses the store's monotonic clock.
#pragma once

#include <string>

#include "os/result.h"
#include "storage/app_data.h"
#include "storage/cloud_identity.h"
#include "storage/state_store.h"

namespace velmot::storage {

// Merges the cloud view of the cloud folder's state.json and of every devices\*.json (this
// computer's own file included) into `local`; true when anything changed. Tombstones past their
// horizon and events that ended more than a day before `now_ms` are left out of what arrives
// (calendar_horizon.h). Never fails: files and folders that cannot be read or decoded are skipped.
bool pull_cloud_state(AppData& local, const std::string& cloud_folder, const std::string& device_id,
                      std::uint64_t now_ms);

// The cloud pass: pulls, writes state.json again when the pull changed it, writes this computer's
// device file and rewrites the other readable files that carry no device name in cloud-view form;
// each file only when its bytes would change (the own file compared with what the pull read,
// its document time aside).
// Marks the pass begun whatever the outcome; clears cloud_dirty only after a complete pass.
// Without a cloud folder it succeeds and changes nothing.
Status sync_cloud_state(StateStore& store);

// The periodic check of the media watcher loop: once a minute looks for the cloud folder again,
// pulls and saves what changed, and flushes unshared changes the last save could not share.
// A failure's text is for the panel warning.
Status cloud_tick(StateStore& store);

// Shares unshared changes at once, regardless of the 60-second spacing (used at shutdown).
Status flush_cloud_state(StateStore& store);

}  // namespace velmot::storage
