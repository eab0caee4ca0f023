// A move refused by Windows itself: another program holds state.json open without allowing
// deletion (as a backup or sync tool may).
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "os/os.h"
#include "os/path.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "storage/atomic_file.h"
#include "test_support/temp_dir.h"

namespace velmot::storage {
namespace {

TEST(AtomicFileWin32, MoveRefusedWhileTheTargetIsHeldOpenKeepsTheOldFile) {
  test_support::TempDir tmp;
  const std::string target = os::path_join(tmp.path(), "state.json");
  ASSERT_TRUE(write_file_atomically(target, "old complete").ok());
  {
    const HANDLE raw = CreateFileW(os::win32_path(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(raw, INVALID_HANDLE_VALUE);
    const os::UniqueHandle held(raw);
    EXPECT_FALSE(write_file_atomically(target, "new complete").ok());
    EXPECT_EQ(*os::read_file(target), "old complete");
  }
  EXPECT_EQ(*os::read_file(os::path_join(tmp.path(), "state.json.tmp")), "new complete");
  ASSERT_TRUE(write_file_atomically(target, "newer").ok());
  EXPECT_EQ(*os::read_file(target), "newer");
}

}  // namespace
}  // namespace velmot::storage
