// Replacing a file so that a reader, or the next start after a crash or power cut, sees either
// the complete old or the complete new content, never a mixture.
#pragma once

#include <string>
#include <string_view>

#include "os/result.h"

namespace velmot::storage {

// The two file steps of an atomic write; tests replace them to fail or stop between them.
struct AtomicWriteSteps {
  Status (*write)(const std::string& path, std::string_view bytes, bool flush);
  Status (*move)(const std::string& from, const std::string& to);
};
AtomicWriteSteps system_atomic_write_steps();

// Writes `bytes` to the target with its extension replaced by "json.tmp" (state.json becomes
// state.json.tmp), flushes that file to the disk and moves it over the target. Creates the
// target's folder when missing; a target without a parent is the error "state file has no
// parent". On a failed move the temporary file stays and the next write overwrites it.
Status write_file_atomically(const std::string& target, std::string_view bytes,
                             const AtomicWriteSteps& steps = system_atomic_write_steps());

}  // namespace velmot::storage
