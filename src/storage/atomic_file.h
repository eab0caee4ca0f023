// Replacing a file so that a reader, or the next start after a crash or power cut, sees either
// the complete old or the complete new content, never a mixture.
#pragma once

#include <string>
#include <string_view>

#include "os/file_replace.h"
#include "os/result.h"

namespace velmot::storage {

// Writes `bytes` to the target with its extension replaced by "json.tmp" (state.json becomes
// state.json.tmp), flushes that file to the disk and moves it over the target (os::replace_file). Creates the
// target's folder when missing; a target without a parent is the error "state file has no
// parent". On a failed move the temporary file stays and the next write overwrites it.
Status write_file_atomically(const std::string& target, std::string_view bytes,
                             const os::ReplaceSteps& steps = os::system_replace_steps());

}  // namespace velmot::storage
