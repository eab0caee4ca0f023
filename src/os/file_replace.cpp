#include "os/file_replace.h"

#include <thread>

#include "os/os.h"

namespace velmot::os {

void pause_thread(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

ReplaceSteps system_replace_steps() { return {&write_file, &move_file_replace}; }

Status replace_file(const std::string& temporary, const std::string& target, std::string_view bytes,
                    const ReplaceSteps& steps) {
  // Without the flush a power cut after the move can leave the target naming data that never
  // reached the disk: a file of zeros or cut short under its final name.
  if (Status written = steps.write(temporary, bytes, true); !written) return written;
  Status moved = steps.move(temporary, target);
  for (int attempt = 1; attempt < kMoveAttempts && !moved && moved.error().code == Errc::in_use; ++attempt) {
    steps.pause(kMoveRetryPause);
    moved = steps.move(temporary, target);
  }
  return moved;
}

}  // namespace velmot::os
