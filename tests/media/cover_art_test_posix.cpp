// Links made with symlink(2), which the Windows build's tests cannot make.
#include "media/cover_art.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "os/os.h"
#include "os/path.h"
#include "test_support/temp_dir.h"

namespace velmot::media {
namespace {

TEST(FindPoster, PassesOverALinkToNowhere) {
  test_support::TempDir root;
  const std::string video = root.file("episode.mkv");
  ASSERT_TRUE(os::write_file(video, "frames", false).ok());
  ASSERT_EQ(::symlink(root.file("moved.jpg").c_str(), root.file("poster.jpg").c_str()), 0);
  ASSERT_TRUE(os::write_file(root.file("cover.png"), "png", false).ok());
  EXPECT_EQ(find_poster(video), root.file("cover.png"));
}

}  // namespace
}  // namespace velmot::media
