#include "os/file_replace.h"

#include "os/os.h"

namespace velmot::os {

ReplaceSteps system_replace_steps() { return {&write_file, &move_file_replace}; }

Status replace_file(const std::string& temporary, const std::string& target, std::string_view bytes,
                    const ReplaceSteps& steps) {
  // Without the flush a power cut after the move can leave the target naming data that never
  // reached the disk: a file of zeros or cut short under its final name.
  if (Status written = steps.write(temporary, bytes, true); !written) return written;
  return steps.move(temporary, target);
}

}  // namespace velmot::os
