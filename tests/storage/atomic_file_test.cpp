/*
 * Checks that a file is replaced by writing a temporary file beside it and then moving that over
 * the target. The two steps can be passed in, so the tests swap one of them for a function that
 * records, fails or throws, and then look at what is left on disk. The last test reopens the state
 * through the store to show that a leftover temporary file does no harm.
 */
#include "storage/atomic_file.h"

#include <string>

#include <gtest/gtest.h>

#include "os/os.h"
#include "os/path.h"
#include "storage/app_data_json.h"
#include "storage/state_store.h"
#include "test_support/replace_recorder.h"
#include "test_support/temp_dir.h"

namespace velmot::storage {
namespace {

// An error comes back as text in angle brackets, so a failed read shows its reason in the
// comparison that fails.
std::string read(const std::string& path) {
  Result<std::string> bytes = os::read_file(path);
  return bytes.ok() ? *bytes : "<" + bytes.error().text + ">";
}

// What the replaced steps saw.
struct Seen {
  // Static because the step that sets it is a free function with no object to write to.
  static inline bool flushed = false;
};

Status write_and_record(const std::string& path, std::string_view bytes, bool flush) {
  Seen::flushed = flush;
  return os::write_file(path, bytes, flush);
}
Status move_fails(const std::string&, const std::string&) { return make_error("move refused"); }
struct WriterDied {};
// Throwing stands in for a process that dies: control leaves at this point and the move never
// takes place.
Status die_before_move(const std::string&, const std::string&) { throw WriterDied{}; }
// Dies halfway through writing the temporary file.
Status die_while_writing(const std::string& path, std::string_view bytes, bool flush) {
  (void)os::write_file(path, bytes.substr(0, bytes.size() / 2), flush);
  throw WriterDied{};
}

class AtomicFileTest : public testing::Test {
 protected:
  // Declared first because the two paths below are initialised from it.
  test_support::TempDir tmp;
  std::string target = os::path_join(tmp.file("a"), "state.json");
  std::string temporary = os::path_join(tmp.file("a"), "state.json.tmp");
};

TEST_F(AtomicFileTest, ReplacesTheTargetThroughAFlushedTemporaryFile) {
  // The first write goes through the recording step, the second through the default steps, and it
  // must replace a target that already exists.
  ASSERT_TRUE(write_file_atomically(target, "old", {&write_and_record, &os::move_file_replace}).ok());
  EXPECT_TRUE(Seen::flushed);
  ASSERT_TRUE(write_file_atomically(target, "new").ok());
  EXPECT_EQ(read(target), "new");
  EXPECT_FALSE(os::file_info(temporary)->exists);
}

TEST_F(AtomicFileTest, GoesThroughTheSharedFlushedReplace) {
  ASSERT_TRUE(write_file_atomically(target, "new", test_support::recording_replace_steps()).ok());
  EXPECT_EQ(test_support::replace_calls(), test_support::flushed_replace(temporary, target));
}

TEST_F(AtomicFileTest, TargetWithoutParentIsRefused) {
  // Neither path has a parent directory in which a temporary file could be placed.
  for (const char* path : {"", "/"}) {
    Status s = write_file_atomically(path, "x");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().text, "state file has no parent");
  }
}

TEST_F(AtomicFileTest, FailedMoveLeavesTheOldFileAndTheNextWriteSucceeds) {
  ASSERT_TRUE(write_file_atomically(target, "old complete").ok());
  Status s = write_file_atomically(target, "new complete", {&os::write_file, &move_fails});
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().text, "move refused");
  EXPECT_EQ(read(target), "old complete");
  // The complete temporary file stays behind after a refused move, and the next write has to
  // succeed over it.
  EXPECT_EQ(read(temporary), "new complete");
  ASSERT_TRUE(write_file_atomically(target, "newer").ok());
  EXPECT_EQ(read(target), "newer");
}

// A save interrupted at any point leaves a state.json that the next start reads in full.
TEST_F(AtomicFileTest, WriterDyingBeforeTheMoveLeavesTheOldDocumentReadable) {
  AppData old_state;
  // 30 differs from both the new value 10 and the default 5, so the final check can tell the old
  // document from the new one and from a fresh state.
  old_state.alarm_lead_minutes = 30;
  ASSERT_TRUE(write_file_atomically(target, *encode_app_data(old_state)).ok());
  AppData new_state = old_state;
  new_state.alarm_lead_minutes = 10;
  const std::string new_bytes = *encode_app_data(new_state);
  // Covers a death halfway through the temporary file and one after it is complete but not yet
  // moved. The second round also starts with the first round's leftover in place.
  for (os::ReplaceSteps steps : {os::ReplaceSteps{&die_while_writing, &os::move_file_replace},
                                 os::ReplaceSteps{&os::write_file, &die_before_move}}) {
    EXPECT_THROW((void)write_file_atomically(target, new_bytes, steps), WriterDied);
    EXPECT_TRUE(os::file_info(temporary)->exists);
    Result<StateStore> reopened = open_store_in(tmp.file("a"));
    ASSERT_TRUE(reopened.ok()) << reopened.error().text;
    EXPECT_EQ(reopened->data.alarm_lead_minutes, 30u);
  }
}

}  // namespace
}  // namespace velmot::storage
