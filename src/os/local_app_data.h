// LOCALAPPDATA, the one reading of it for the state, credential and cover folders; each of them
// keeps its own fall-back for an unset variable. A value that is not valid Unicode cannot be
// carried as text into a path that names the same folder, so it counts as unset everywhere. An
// empty value is set, and joined with a name gives a folder under the current directory.
#pragma once

#include <optional>
#include <string>

#include "os/os.h"

namespace velmot::os {

// The value when it is set and valid Unicode (an empty one included), else nothing.
std::optional<std::string> usable_local_app_data(const EnvValue& value);
// usable_local_app_data of this process's LOCALAPPDATA.
std::optional<std::string> local_app_data();

}  // namespace velmot::os
