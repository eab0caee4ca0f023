#include "storage/atomic_file.h"

#include <optional>

#include "os/os.h"
#include "os/path.h"

namespace velmot::storage {

AtomicWriteSteps system_atomic_write_steps() { return {&os::write_file, &os::move_file_replace}; }

Status write_file_atomically(const std::string& target, std::string_view bytes, const AtomicWriteSteps& steps) {
  const std::optional<std::string_view> parent = os::path_parent(target);
  if (!parent) return make_error("state file has no parent");
  if (Status made = os::create_directories(std::string(*parent)); !made) return made;
  const std::string temporary = os::path_with_extension(target, "json.tmp");
  // Without the flush a power cut after the move can leave the target naming data that never
  // reached the disk, and the next start would find it unreadable.
  if (Status written = steps.write(temporary, bytes, true); !written) return written;
  return steps.move(temporary, target);
}

}  // namespace velmot::storage
