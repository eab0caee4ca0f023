// Links made with symlink(2); the Windows build's tests cannot make one (Wine's
// CreateSymbolicLinkW reports success and creates nothing).
#include "os/os.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "os/path.h"
#include "test_support/temp_dir.h"

namespace velmot::os {
namespace {

TEST(IsRegularFile, FollowsLinksAndALinkToNowhereIsNoFile) {
  test_support::TempDir dir;
  const std::string file = dir.file("a.mkv");
  const std::string folder = dir.file("folder");
  ASSERT_TRUE(write_file(file, "frames", false).ok());
  ASSERT_TRUE(create_directories(folder).ok());
  const std::string to_file = dir.file("to-file.mkv");
  // The name ends like a video file although it leads to a folder, so an answer based on the name
  // would be wrong.
  const std::string to_folder = dir.file("to-folder.mkv");
  const std::string to_nowhere = dir.file("to-nowhere.mkv");
  ASSERT_EQ(::symlink(file.c_str(), to_file.c_str()), 0);
  ASSERT_EQ(::symlink(folder.c_str(), to_folder.c_str()), 0);
  // symlink(2) does not look at its target, so it returns 0 even though gone.mkv is never created.
  ASSERT_EQ(::symlink(dir.file("gone.mkv").c_str(), to_nowhere.c_str()), 0);

  EXPECT_TRUE(is_regular_file(file));
  // The answer is about the file at the end of the link, not about the link itself.
  EXPECT_TRUE(is_regular_file(to_file));
  EXPECT_FALSE(is_regular_file(folder));
  EXPECT_FALSE(is_regular_file(to_folder));
  EXPECT_FALSE(is_regular_file(to_nowhere));
  EXPECT_FALSE(is_regular_file(dir.file("gone.mkv")));
  // This path goes through a regular file as if it were a folder. The lookup fails with a
  // different error than for a missing name, but the answer is the same.
  EXPECT_FALSE(is_regular_file(path_join(file, "below")));
}

}  // namespace
}  // namespace velmot::os
