#include "os/file_replace.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/os.h"
#include "test_support/replace_recorder.h"
#include "test_support/temp_dir.h"

namespace velmot::os {
namespace {

using test_support::replace_calls;

TEST(FileReplace, WritesTheTemporaryFlushedAndThenMovesItOverTheTarget) {
  test_support::TempDir tmp;
  const std::string target = tmp.file("cover.jpg");
  const std::string temporary = tmp.file("cover.tmp");
  ASSERT_TRUE(write_file(target, "old", false).ok());
  ASSERT_TRUE(replace_file(temporary, target, "new", test_support::recording_replace_steps()).ok());
  EXPECT_EQ(replace_calls(), test_support::flushed_replace(temporary, target));
  EXPECT_EQ(*read_file(target), "new");
  EXPECT_FALSE(file_info(temporary)->exists);
}

TEST(FileReplace, AFailedWriteIsReturnedAndNothingIsMoved) {
  test_support::TempDir tmp;
  const std::string target = tmp.file("state.json");
  ASSERT_TRUE(write_file(target, "old", false).ok());
  const ReplaceSteps steps{[](const std::string&, std::string_view, bool) -> Status { return make_error("disk full"); },
                           [](const std::string&, const std::string&) -> Status {
                             ADD_FAILURE() << "moved after a failed write";
                             return {};
                           }};
  const Status replaced = replace_file(tmp.file("state.json.tmp"), target, "new", steps);
  ASSERT_FALSE(replaced.ok());
  EXPECT_EQ(replaced.error().text, "disk full");
  EXPECT_EQ(*read_file(target), "old");
}

}  // namespace
}  // namespace velmot::os
