// A writer killed at an arbitrary moment, as a crash would stop it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "os/os.h"
#include "os/path.h"
#include "storage/atomic_file.h"
#include "test_support/temp_dir.h"

namespace velmot::storage {
namespace {

// Runs the replacement in a child process and kills it after a growing delay, so that the signal
// lands at different points of the write and the move.
TEST(AtomicFileKill, TargetIsAlwaysTheWholeOldOrTheWholeNewContent) {
  test_support::TempDir tmp;
  const std::string target = os::path_join(tmp.path(), "state.json");
  const std::string a(1 << 20, 'a');
  // Differs from the other content in both length and letter, 1,572,864 against 1,048,576 bytes,
  // so a truncated or mixed file equals neither.
  const std::string b(3 << 19, 'b');
  ASSERT_TRUE(write_file_atomically(target, a).ok());
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Loops until killed, so the child never returns into the test framework it was forked from.
      for (unsigned i = 0;; ++i) (void)write_file_atomically(target, i % 2 ? a : b);
    }
    // The delay runs from 3 ms to 80 ms over the twelve rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Confirms that the signal ended the child, not an exit of its own.
    ASSERT_TRUE(WIFSIGNALED(status));
    const Result<std::string> bytes = os::read_file(target);
    ASSERT_TRUE(bytes.ok());
    // Prints only the size on failure, since the content is over a megabyte.
    EXPECT_TRUE(*bytes == a || *bytes == b) << "size " << bytes->size();
  }
}

}  // namespace
}  // namespace velmot::storage
