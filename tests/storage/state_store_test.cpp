/*
 * Runs the state store against real files in a temporary folder, with clocks that move only when a
 * test moves them. Opening reads state.json, repairs or refuses what it finds and saves the
 * result; save_state then writes only real changes and runs a cloud pass when one is due. Most
 * tests therefore check both the store in memory and the file on disk. Wall time stamps documents
 * and names backups, while monotonic time alone paces the cloud pass.
 */
#include "storage/state_store.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/os.h"
#include "os/path.h"
#include "storage/app_data_json.h"
#include "storage/media_keys.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace velmot::storage {
namespace {

// Clocks the test moves by hand.
struct FakeClocks {
  std::uint64_t wall = 1'700'000'000'000;
  MonotonicMs mono = 0;  // the origin itself, so "60 s before start-up" lies before it
  // The functions hold a pointer to this object, so they see later changes to wall and mono, and
  // the object must outlive every store that uses them.
  StoreClocks clocks() {
    return {[this] { return wall; }, [this] { return mono; }};
  }
};

// Sorted because a directory listing has no promised order. A folder that can't be listed gives an
// empty list, which the comparisons then report.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (Result<std::vector<os::DirEntry>> entries = os::list_directory(folder); entries.ok()) {
    for (const os::DirEntry& e : *entries) names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
// value; a failed read is recorded and the test goes on.
std::string read(const std::string& path) {
  Result<std::string> bytes = os::read_file(path);
  EXPECT_TRUE(bytes.ok()) << path;
  return bytes.ok() ? *bytes : std::string();
}

// A failed ASSERT leaves only this helper, so the calling test still runs on.
void write(const std::string& path, std::string_view bytes) { ASSERT_TRUE(os::write_file(path, bytes, false).ok()); }

class StateStoreTest : public testing::Test {
 protected:
  // The order of these members matters: folder is built from tmp and state from folder.
  test_support::TempDir tmp;
  FakeClocks fake;
  std::string folder = tmp.file("Quorlin");
  std::string state = os::path_join(folder, "state.json");

  // On failure the test is marked as failed and goes on with a default store, so the checks that
  // follow may fail too.
  StateStore open() {
    Result<StateStore> store = open_store_in(folder, fake.clocks());
    EXPECT_TRUE(store.ok()) << store.error().text;
    return store.ok() ? std::move(store).value() : StateStore{};
  }
};

TEST_F(StateStoreTest, WithoutAFileOpensWithDefaultsAndCreatesIt) {
  const StateStore store = open();
  // Only the time differs from a default document, so comparing whole documents also catches any
  // other field that opening might set.
  AppData want;
  want.updated_at_ms = fake.wall;
  EXPECT_EQ(store.data, want);
  EXPECT_EQ(store.state_path, state);
  EXPECT_EQ(read(state), *encode_app_data(want));
  // No backup and no temporary file may be left beside the new document.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"state.json"});
  EXPECT_TRUE(store.cloud_dirty);
  EXPECT_EQ(store.cloud_folder, std::nullopt);
  EXPECT_EQ(store.device_id.size(), 71u);
}

struct UnreadableCase {
  const char* name;
  std::string bytes;
  std::string reading_error;
};
// The byte in a message is where the bad value starts: the brace, the quoted name and the colon of
// {"schema_version": take bytes 0 to 17, so the value is at 18. In SyntaxError the version 9 would
// be too new, but the document breaks off at byte 20, so it counts as unreadable and not as newer.
const UnreadableCase kUnreadable[] = {
    {"ZeroBytes", "", "empty document at byte 0"},
    {"EmptyObject", "{}", "missing field schema_version in document at byte 0"},
    {"SchemaMinusOne", R"({"schema_version":-1,"updated_at_ms":0,"media":{}})",
     "schema_version: negative number at byte 18"},
    {"SchemaString", R"({"schema_version":"7","updated_at_ms":0,"media":{}})",
     "schema_version: expected an unsigned integer at byte 18"},
    {"SchemaFraction", R"({"schema_version":7.0,"updated_at_ms":0,"media":{}})",
     "schema_version: number is not an integer at byte 18"},
    {"SyntaxError", "{\"schema_version\":9,", "unexpected end of the document at byte 20"},
    {"ByteOrderMark", "\xEF\xBB\xBF{}", "byte-order mark at byte 0"},
};
// WithParamInterface adds only the parameter, since StateStoreTest already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class OpenUnreadable : public StateStoreTest, public testing::WithParamInterface<UnreadableCase> {};
TEST_P(OpenUnreadable, PreservesTheFileByteForByteAndStartsFresh) {
  const UnreadableCase& c = GetParam();
  ASSERT_TRUE(os::create_directories(folder).ok());
  write(state, c.bytes);
  testing::internal::CaptureStderr();
  const StateStore store = open();
  const std::string err = testing::internal::GetCapturedStderr();
  // The number in the name is the wall time at opening, which the fake clock holds still.
  const std::string backup = os::path_join(folder, "state.corrupt-1700000000000.json");
  EXPECT_EQ(err, "Quorlin local state was invalid and has been preserved at " + backup + ": " + c.reading_error + "\n");
  EXPECT_EQ(read(backup), c.bytes);
  AppData want;
  want.updated_at_ms = fake.wall;
  EXPECT_EQ(store.data, want);
  EXPECT_EQ(read(state), *encode_app_data(want));
}
INSTANTIATE_TEST_SUITE_P(StateStore, OpenUnreadable, testing::ValuesIn(kUnreadable),
                         [](const testing::TestParamInfo<UnreadableCase>& i) { return std::string(i.param.name); });

TEST_F(StateStoreTest, NewerSchemaIsRefusedAndTheFileLeftAlone) {
  ASSERT_TRUE(os::create_directories(folder).ok());
  // The second version doesn't fit in 64 bits, yet it must be refused as newer, with its digits
  // repeated in the message, and not treated as a damaged file.
  for (const std::string version : {"7", "123456789012345678901234567890"}) {
    SCOPED_TRACE(version);
    // Unknown fields and wrong types elsewhere do not matter: the gate decides first.
    const std::string bytes = R"({"media":5,"schema_version":)" + version + R"(,"new":[]})";
    write(state, bytes);
    Result<StateStore> store = open_store_in(folder, fake.clocks());
    ASSERT_FALSE(store.ok());
    EXPECT_EQ(store.error().text, "Quorlin data uses schema version " + version +
                                      ", newer than this app supports (6). Update Quorlin before opening this data.");
    // Neither rewritten nor set aside as corrupt, so an app that knows the newer schema can still
    // open it.
    EXPECT_EQ(read(state), bytes);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"state.json"});
  }
}

TEST_F(StateStoreTest, OlderSchemaTakesItsSettingsTimeFromTheDocumentTime) {
  ASSERT_TRUE(os::create_directories(folder).ok());
  // Neither document has a settings time. Version 5 takes it from updated_at_ms, giving 1000,
  // while version 6 keeps the default 0. Both are saved as version 6, so the value must reach the
  // file too: a later opening no longer sees that it was once version 5.
  for (const std::uint32_t version : {5u, 6u}) {
    SCOPED_TRACE(version);
    write(state, R"({"schema_version":)" + std::to_string(version) +
                     R"(,"updated_at_ms":1000,"media":{},"alarm_lead_minutes":30})");
    const StateStore store = open();
    EXPECT_EQ(store.data.settings_updated_at_ms, version == 5 ? 1000u : 0u);
    EXPECT_EQ(store.data.schema_version, 6u);
    EXPECT_EQ(store.data.alarm_lead_minutes, 30u);
    const Result<AppData> saved = decode_app_data(read(state));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->schema_version, 6u);
    EXPECT_EQ(saved->settings_updated_at_ms, store.data.settings_updated_at_ms);
  }
}

TEST_F(StateStoreTest, OpeningNormalisesTheMediaMap) {
  ASSERT_TRUE(os::create_directories(folder).ok());
  write(state, R"({"schema_version":6,"updated_at_ms":1,"media":{"file:Clip.mkv":{"key":"file:Clip.mkv",)"
               R"("title":"Clip.mkv - PotPlayer","position_ms":1,"duration_ms":2,"updated_at_ms":3}}})");
  // The saved file must hold the hashed key as well, not just the map in memory.
  const StateStore store = open();
  const std::string key = hashed_file_key("file:Clip.mkv");
  ASSERT_EQ(store.data.media.count(key), 1u);
  EXPECT_EQ(store.data.media.at(key).title, "Clip.mkv");
  EXPECT_EQ(decode_app_data(read(state))->media, store.data.media);
}

TEST_F(StateStoreTest, ReadFailureOtherThanAbsenceIsAnError) {
  // Such a failure must not pass for a missing or a damaged file: nothing is created, renamed or
  // replaced.
  ASSERT_TRUE(os::create_directories(state).ok());  // a folder where the file should be
  EXPECT_FALSE(open_store_in(folder, fake.clocks()).ok());
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"state.json"});
}

TEST_F(StateStoreTest, CloudPassRunsOnlyOnceSixtyWholeSecondsHavePassed) {
  StateStore store = open();
  // The first save ran the pass that start-up made due; without a cloud folder it changes nothing.
  EXPECT_EQ(store.last_cloud_write, 0);
  EXPECT_TRUE(store.cloud_dirty);

  // One millisecond short of the interval: 59,999 ms have passed since the pass at 0. The changed
  // setting is still written to the local file at once; only the cloud pass waits.
  fake.mono = 59'999;
  fake.wall += 1;
  store.data.alarm_lead_minutes = 10;
  ASSERT_TRUE(save_state(store).ok());
  EXPECT_EQ(store.last_cloud_write, 0);
  EXPECT_EQ(decode_app_data(read(state))->updated_at_ms, fake.wall);

  // The document hasn't changed since the last save, but cloud_dirty is still set, so the pass
  // runs at exactly 60,000 ms and records its time. The flag stays set because there is no cloud
  // folder to write to.
  fake.mono = 60'000;
  ASSERT_TRUE(save_state(store).ok());
  EXPECT_EQ(store.last_cloud_write, 60'000);
  EXPECT_TRUE(store.cloud_dirty);
}

TEST_F(StateStoreTest, ASaveWithNothingNewWritesNothing) {
  StateStore store = open();
  const std::uint64_t written_at = fake.wall;
  // Stands for the file: a write would replace it.
  write(state, "untouched");
  fake.wall += 3'600'000;
  // Far past the interval, so it is the cleared flag, and not the clock, that leaves no cloud work
  // to do.
  fake.mono += 2 * kCloudIntervalMs;
  store.cloud_dirty = false;
  store.data.updated_at_ms = fake.wall;  // as the callers stamp the document before saving
  // The new updated_at_ms alone doesn't count as a change. The comparison can't be with the file's
  // content either, since "untouched" differs from the document and would force a write.
  ASSERT_TRUE(save_state(store).ok());
  EXPECT_EQ(read(state), "untouched");
  EXPECT_EQ(store.data.updated_at_ms, written_at);  // the document keeps the time of its file
  EXPECT_FALSE(store.cloud_dirty);

  // A real change is stamped by the save itself: the document was set back to written_at above,
  // yet the file gets the current wall time. Writing it also marks the cloud copy as out of date.
  store.data.alarm_lead_minutes = 15;
  ASSERT_TRUE(save_state(store).ok());
  const Result<AppData> saved = decode_app_data(read(state));
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->alarm_lead_minutes, 15u);
  EXPECT_EQ(saved->updated_at_ms, fake.wall);
  EXPECT_TRUE(store.cloud_dirty);
}

TEST_F(StateStoreTest, TombstonesOlderThanSixtyDaysAreDroppedBySaving) {
  constexpr std::uint64_t kDay = 86'400'000;
  StateStore store = open();
  // The limit is inclusive, so an entry exactly 60 days old stays. The one a day ahead guards the
  // unsigned arithmetic: wall time minus its time would wrap to a huge age and drop it.
  store.data.calendar_event_tombstones = {{"61-days", fake.wall - 61 * kDay},
                                          {"60-days", fake.wall - 60 * kDay},
                                          {"59-days", fake.wall - 59 * kDay},
                                          {"ahead", fake.wall + kDay}};
  ASSERT_TRUE(save_state(store).ok());
  const TombstoneMap want{
      {"60-days", fake.wall - 60 * kDay}, {"59-days", fake.wall - 59 * kDay}, {"ahead", fake.wall + kDay}};
  EXPECT_EQ(store.data.calendar_event_tombstones, want);
  EXPECT_EQ(decode_app_data(read(state))->calendar_event_tombstones, want);
}

TEST_F(StateStoreTest, FailedSaveKeepsCloudDirtyAndTheStateInMemory) {
  StateStore store = open();
  store.cloud_dirty = false;
  store.data.alarm_lead_minutes = 15;
  // The write fails because state.json would have to be a folder. Only a write that succeeds may
  // set cloud_dirty, and the changed setting stays in memory, so a later save can still store it.
  store.state_path = os::path_join(state, "inner.json");  // its parent is a file
  EXPECT_FALSE(save_state(store).ok());
  EXPECT_FALSE(store.cloud_dirty);
  EXPECT_EQ(store.data.alarm_lead_minutes, 15u);
}

TEST(DataFolder, FollowsLocalAppDataOrTheCurrentDirectory) {
  test_support::TempDir tmp;
  const test_support::ScopedEnv local_app_data("LOCALAPPDATA", tmp.path());
  EXPECT_EQ(*data_folder(), os::path_join(tmp.path(), "Quorlin"));
  Result<StateStore> store = open_store();
  ASSERT_TRUE(store.ok()) << store.error().text;
  EXPECT_EQ(store->state_path, os::path_join(os::path_join(tmp.path(), "Quorlin"), "state.json"));
  EXPECT_TRUE(os::file_info(store->state_path)->is_regular);

  // Only the path is checked from here on; opening a store now would create files under the
  // working directory.
  ASSERT_TRUE(os::set_env("LOCALAPPDATA", std::nullopt).ok());
  EXPECT_EQ(*data_folder(), os::path_join(*os::current_directory(), ".quorlin-data"));
}

// An empty value is set: "Quorlin" under the current directory. One that is not valid Unicode
// (POSIX only can set one from here) counts as unset.
TEST(DataFolder, EmptyAndNotUnicodeLocalAppData) {
  {
    const test_support::ScopedEnv local_app_data("LOCALAPPDATA", "");
    EXPECT_EQ(*data_folder(), "Quorlin");
  }
#ifndef _WIN32
  // The byte 0xFF occurs in no valid UTF-8 text, so the fallback folder is expected, just as when
  // the variable is unset.
  const test_support::ScopedEnv local_app_data("LOCALAPPDATA", "\xFF");
  EXPECT_EQ(*data_folder(), os::path_join(*os::current_directory(), ".quorlin-data"));
#endif
}

}  // namespace
}  // namespace velmot::storage
