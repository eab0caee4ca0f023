// Sharing the state with the user's other computers through the cloud folder: each computer
// writes its own device file there, reads the files of the others and merges them in. All of it
// runs with the shared state lock held, except read_cloud_ahead; the 60-second spacing uses the
// store's monotonic clock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/os.h"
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

// The bytes of a cloud file; nothing when it cannot be read or is too large to be a state.
std::optional<std::string> read_cloud_file(const std::string& path);
using CloudFileRead = std::function<std::optional<std::string>(const std::string& path)>;

// The documents of a cloud folder (its state.json and every devices\*.json), read with the state
// lock released, each with the size and time its file had before the read: the first read of a
// OneDrive file that is kept online only downloads it, which can take seconds. Handed to the
// cloud tick and pass below, which then read under the lock only the files whose size or time
// has changed since, and merge the others as read here, in the same order as ever.
struct CloudReadAhead {
  struct File {
    std::string path;
    os::FileInfo info;
    std::optional<std::string> bytes;  // nothing when it could not be read
  };
  std::string cloud_folder;
  std::vector<File> files;
};

// The cloud folder that cloud_tick would read now (for its pull, or for the pass of a flush),
// or nothing when neither is due or the folder is still to be found. Under the lock.
std::optional<std::string> cloud_folder_due(const StateStore& store);
// Reads `cloud_folder` ahead with `read`. Touches no store: call it with the lock released.
CloudReadAhead read_cloud_ahead(const std::string& cloud_folder, const CloudFileRead& read = read_cloud_file);

// The cloud pass: pulls, writes state.json again when the pull changed it, writes this computer's
// device file and rewrites the other readable files that carry no device name in cloud-view form;
// each file only when its bytes would change (the own file compared with what the pull read,
// its document time aside).
// Marks the pass begun whatever the outcome; clears cloud_dirty only after a complete pass.
// Without a cloud folder it succeeds and changes nothing.
// `read_ahead`, when given, serves the reads of files that have not changed since.
Status sync_cloud_state(StateStore& store, const CloudReadAhead* read_ahead = nullptr);

// The periodic check of the media watcher loop: once a minute looks for the cloud folder again,
// pulls and saves what changed, and flushes unshared changes the last save could not share.
// A failure's text is for the panel warning.
Status cloud_tick(StateStore& store, const CloudReadAhead* read_ahead = nullptr);

// Shares unshared changes at once, regardless of the 60-second spacing (used at shutdown).
Status flush_cloud_state(StateStore& store, const CloudReadAhead* read_ahead = nullptr);

}  // namespace velmot::storage
