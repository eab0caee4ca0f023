/*
 * Tests replacing a file by writing a temporary beside it and moving that over the target.
 * `replace_file` takes its write, move and pause as steps, so the tests can record them, make them
 * fail or count them. Whatever fails, the target must still hold its old content in full.
 */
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
  // The pause step is left out, as no move is reached that could need a retry. The move reports
  // through ADD_FAILURE because the ASSERT macros return nothing and do not compile in a function
  // that returns a `Status`.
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

// A move that fails `failures` times with `code`, then moves for real.
struct FlakyMove {
  // Static, because the steps are passed as plain functions with no object to hold state. The
  // values therefore outlive a case and must be set again before each one.
  static inline int failures = 0;
  static inline Errc code = Errc::failed;
  static inline int moves = 0;
  static inline int pauses = 0;

  static Status move(const std::string& from, const std::string& to) {
    // Counts refused calls as well: with `failures` at 2, the first two calls are refused and the
    // third moves, leaving `moves` at 3.
    if (moves++ < failures) return make_error("in the way", code);
    return move_file_replace(from, to);
  }
  static void pause(std::chrono::milliseconds duration) {
    EXPECT_EQ(duration, kMoveRetryPause);
    ++pauses;
  }
};

TEST(FileReplace, AMoveOntoATargetInUseIsTriedAgainAFewTimesOtherFailuresAtOnce) {
  struct Case {
    int failures;
    Errc code;
    bool replaced;
    int moves;
  };
  // `kMoveAttempts` counts all tries, the first included, so one failure fewer still succeeds on
  // the last try. An error other than `in_use` ends after a single move.
  for (const Case& c : {Case{2, Errc::in_use, true, 3}, Case{kMoveAttempts - 1, Errc::in_use, true, kMoveAttempts},
                        Case{kMoveAttempts, Errc::in_use, false, kMoveAttempts}, Case{1, Errc::failed, false, 1},
                        Case{1, Errc::not_found, false, 1}}) {
    SCOPED_TRACE(testing::Message() << c.failures << " failures of kind " << static_cast<int>(c.code));
    test_support::TempDir tmp;
    const std::string target = tmp.file("state.json");
    const std::string temporary = tmp.file("state.json.tmp");
    ASSERT_TRUE(write_file(target, "old", false).ok());
    FlakyMove::failures = c.failures;
    FlakyMove::code = c.code;
    FlakyMove::moves = FlakyMove::pauses = 0;
    // The write is the real one, so the temporary exists on disk when the move is refused.
    const Status replaced = replace_file(temporary, target, "new", {&write_file, &FlakyMove::move, &FlakyMove::pause});
    EXPECT_EQ(replaced.ok(), c.replaced);
    EXPECT_EQ(FlakyMove::moves, c.moves);
    // Pauses fall between tries and not after the last: three moves make two pauses, and a single
    // move makes none.
    EXPECT_EQ(FlakyMove::pauses, c.moves - 1);
    EXPECT_EQ(*read_file(target), c.replaced ? "new" : "old");
    if (!c.replaced) {
      EXPECT_EQ(replaced.error().text, "in the way");
      EXPECT_TRUE(file_info(temporary)->exists);  // overwritten by the next replace
    }
  }
}

}  // namespace
}  // namespace velmot::os
