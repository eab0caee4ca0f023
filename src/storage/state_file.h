// Reading the local state file: the schema gate, and keeping a copy of a file that cannot be
// read before it is replaced.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "os/result.h"
#include "storage/app_data.h"

namespace velmot::storage {

// The state in the file at `path`: the default state when the file does not exist; a file that
// is not readable JSON, or does not convert to AppData, is preserved (preserve_invalid_state)
// and gives the default state. A document whose schema_version is above
// CURRENT_SCHEMA_VERSION is an error and the file is left as it is; so is any read failure
// other than absence. `now_ms` names the backup copy.
Result<AppData> load_state_file(const std::string& path, const std::function<std::uint64_t()>& now_ms);

// Copies the file to "<stem>.corrupt-<now_ms>.json" beside it, reports the copy and the reading
// error on the standard error stream and returns the default state; the error of a failed copy
// otherwise. The file itself stays where it is.
Result<AppData> preserve_invalid_state(const std::string& path, const Error& reading_error,
                                       const std::function<std::uint64_t()>& now_ms);

}  // namespace velmot::storage
