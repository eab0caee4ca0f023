// Replacing a file so that a reader, or the next start after a crash or power cut, sees either
// the complete old or the complete new content, never a mixture or a file of zeros: the bytes
// go to a temporary file of the caller's naming, which reaches the disk before it is moved over
// the target.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "os/result.h"

namespace velmot::os {

// A move refused because another program has the target open (a virus scanner, an indexer, a
// backup, a reader of the state) is tried again this often, this far apart, before it fails.
inline constexpr int kMoveAttempts = 10;
inline constexpr std::chrono::milliseconds kMoveRetryPause{50};

void pause_thread(std::chrono::milliseconds duration);

// The file steps of a replace; tests replace them to watch them, or to fail or stop between them.
struct ReplaceSteps {
  Status (*write)(const std::string& path, std::string_view bytes, bool flush);
  Status (*move)(const std::string& from, const std::string& to);
  void (*pause)(std::chrono::milliseconds) = &pause_thread;
};
// write_file and move_file_replace (MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH on Windows).
ReplaceSteps system_replace_steps();

// Writes `bytes` to `temporary`, flushed to the disk, then moves it over `target`. The folder
// must exist. A failed step is returned as it is, a move that found the target in use only after
// its last attempt; after a failed move the temporary file stays, and the next replace
// overwrites it.
Status replace_file(const std::string& temporary, const std::string& target, std::string_view bytes,
                    const ReplaceSteps& steps = system_replace_steps());

}  // namespace velmot::os
