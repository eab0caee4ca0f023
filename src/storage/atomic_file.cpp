/*
 * Creates the target's folder first, because the temporary file lies beside the target and could
 * not be opened without it; an error from either step is returned unchanged.
 */
#include "storage/atomic_file.h"

#include <optional>

#include "os/os.h"
#include "os/path.h"

namespace velmot::storage {

Status write_file_atomically(const std::string& target, std::string_view bytes, const os::ReplaceSteps& steps) {
  const std::optional<std::string_view> parent = os::path_parent(target);
  if (!parent) return make_error("state file has no parent");
  if (Status made = os::create_directories(std::string(*parent)); !made) return made;
  return os::replace_file(os::path_with_extension(target, "json.tmp"), target, bytes, steps);
}

}  // namespace velmot::storage
