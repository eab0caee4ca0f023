// Computers simulated as stores with their own data folders over one OneDrive folder.
#include "storage/cloud_state.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/os.h"
#include "os/path.h"
#include "storage/app_data_json.h"
#include "storage/cloud_merge.h"
#include "storage/media_keys.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace velmot::storage {
namespace {

using test_support::ScopedEnv;

// Clocks of one simulated computer, moved by hand. Wall time supplies the stamps in documents,
// monotonic time the spacing between cloud passes.
struct FakeClocks {
  std::uint64_t wall = 1'700'000'000'000;
  MonotonicMs mono = 0;
  // The functions capture this, so the object must stay at its address while the store can ask for
  // the time; advance() takes effect in the store through that pointer.
  StoreClocks clocks() {
    return {[this] { return wall; }, [this] { return mono; }};
  }
  void advance(MonotonicMs ms) {
    mono += ms;
    wall += static_cast<std::uint64_t>(ms);
  }
};

// clock stands before store and is therefore destroyed after it, so the store's clock functions
// stay valid to the end.
struct Computer {
  FakeClocks clock;
  StateStore store;
  std::string own_file;
};

// A failed read marks the test as failed but lets it run on with an empty string.
std::string read(const std::string& path) {
  Result<std::string> bytes = os::read_file(path);
  EXPECT_TRUE(bytes.ok()) << path;
  return bytes.ok() ? *bytes : std::string();
}
void write(const std::string& path, std::string_view bytes) { ASSERT_TRUE(os::write_file(path, bytes, false).ok()); }
bool exists(const std::string& path) { return os::file_info(path)->exists; }

// Every file under `folder` with its bytes, sorted by path.
void collect_files(const std::string& folder, std::vector<std::pair<std::string, std::string>>& out) {
  Result<std::vector<os::DirEntry>> entries = os::list_directory(folder);
  // A folder that cannot be listed adds nothing, so an empty result does not prove that the folder
  // exists.
  if (!entries) return;
  for (const os::DirEntry& e : *entries) {
    const std::string path = os::path_join(folder, e.name);
    if (e.is_directory) {
      collect_files(path, out);
    } else if (e.is_regular) {
      out.emplace_back(path, read(path));
    }
  }
  // Listing order is up to the file system; sorting lets two snapshots be compared with ==. Calls
  // for subfolders sort as well, but it is the outermost one that orders the whole list.
  std::sort(out.begin(), out.end());
}
std::vector<std::pair<std::string, std::string>> files_under(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  collect_files(folder, out);
  return out;
}

// The path is built for single-digit numbers: 5 gives S02E05. Paths are filled in on purpose, so
// that a test can see whether they reach the cloud.
MediaProgress episode_item(std::uint16_t number, std::uint64_t position, std::uint64_t updated) {
  MediaProgress m;
  m.title = "The Office";
  m.episode = EpisodeInfoSerde{"The Office", 2, number};
  m.key = episode_key("The Office", 2, number);
  m.file_path = "C:\\TV\\Office\\S02E0" + std::to_string(number) + ".mkv";
  m.poster_path = "C:\\TV\\Office\\poster.jpg";
  m.position_ms = position;
  m.duration_ms = 1'300'000;
  m.updated_at_ms = updated;
  return m;
}

// With neither an episode nor a book group this is a local video, which must stay on its computer.
MediaProgress clip_item(std::uint64_t updated) {
  MediaProgress m;
  m.title = "holiday clip.mkv";
  m.key = hashed_file_key("file:holiday clip.mkv");
  m.file_path = "C:\\Videos\\holiday clip.mkv";
  m.position_ms = 5;
  m.duration_ms = 10;
  m.updated_at_ms = updated;
  return m;
}

// The event ends about 1157 days after the fake wall clock starts, so the rule for ended events
// leaves it alone unless a test sets another end.
CalendarEvent event_item(const std::string& id, std::uint64_t updated) {
  CalendarEvent e;
  e.id = id;
  e.title = "Dentist";
  e.start_ms = 1'800'000'000'000;
  e.end_ms = 1'800'000'360'000;
  e.source = CalendarSource::local;
  e.updated_at_ms = updated;
  return e;
}

// A document that another program version or a person left in the folder, with local paths and
// a video that is not an episode; its items are stamped `time`.
AppData foreign_document(std::uint64_t time) {
  // The document time lies near the clock while the items carry the small `time`. So the items of
  // foreign_document(8) beat those of foreign_document(7), and neither file counts as old.
  AppData doc;
  doc.updated_at_ms = FakeClocks{}.wall + time;  // saved lately: files older than marks are kept are left out
  MediaProgress book;
  book.key = "audio:the hobbit:chapter 01";
  book.title = "The Hobbit";
  book.book_group = "The Hobbit";
  book.cover_path = "D:\\covers\\hobbit.jpg";
  book.file_path = "D:\\Books\\The Hobbit\\Chapter 01.mp3";
  book.position_ms = 42;
  book.duration_ms = 100;
  book.updated_at_ms = time;
  doc.media[book.key] = book;
  doc.media[clip_item(time).key] = clip_item(time);
  return doc;
}

class CloudSyncTest : public testing::Test {
 protected:
  // Members are initialized in this order, and the paths and the OneDrive variable are built from
  // members above them, so the order must stay.
  test_support::TempDir tmp;
  std::string onedrive = tmp.file("OneDrive");
  std::string cloud = os::path_join(onedrive, "Quorlin");
  std::string devices = os::path_join(cloud, "devices");
  ScopedEnv env_onedrive{"OneDrive", onedrive};
  ScopedEnv env_consumer{"OneDriveConsumer", std::nullopt};
  ScopedEnv env_commercial{"OneDriveCommercial", std::nullopt};
  ScopedEnv env_computer{"COMPUTERNAME", std::nullopt};
  ScopedEnv env_user{"USERNAME", std::nullopt};
  // Held by pointer so that a growing vector leaves each Computer at its address: tests keep the
  // references that start() returns, and the stores' clock functions point into the objects.
  std::vector<std::unique_ptr<Computer>> computers;

  // Makes the Quorlin folder but not devices. Tests that plant device files before the first
  // start() create that folder themselves; otherwise the first pass does.
  void SetUp() override { ASSERT_TRUE(os::create_directories(cloud).ok()); }

  // Starts the program on a computer with these names. They must be in the environment before the
  // store opens, because the device id, and with it the own file's name, depends on them. Opening
  // includes a first cloud pass, so the returned computer has already merged what lay in the
  // folder, and its next pass is due one interval later.
  Computer& start(const std::string& name, const std::string& user = "ann") {
    EXPECT_TRUE(os::set_env("COMPUTERNAME", name).ok());
    EXPECT_TRUE(os::set_env("USERNAME", user).ok());
    auto computer = std::make_unique<Computer>();
    // The running number keeps data folders apart even for equal names: two computers called PC
    // get data-PC-0 and data-PC-1.
    const std::string data = tmp.file("data-" + name + "-" + std::to_string(computers.size()));
    Result<StateStore> store = open_store_in(data, computer->clock.clocks());
    EXPECT_TRUE(store.ok()) << store.error().text;
    if (store.ok()) computer->store = std::move(store).value();
    computer->own_file = os::path_join(devices, computer->store.device_id + ".json");
    computers.push_back(std::move(computer));
    return *computers.back();
  }

  // Moves every computer's clocks on by a minute.
  void minute_passes() {
    // Moving all clocks together keeps their wall times equal. Tests that need one computer to be
    // ahead call advance() on it alone.
    for (auto& c : computers) c->clock.advance(kCloudIntervalMs);
  }

  void save(Computer& c) {
    const Status saved = save_state(c.store);
    ASSERT_TRUE(saved.ok()) << saved.error().text;
  }

  void tick(Computer& c) {
    const Status ticked = cloud_tick(c.store);
    ASSERT_TRUE(ticked.ok()) << ticked.error().text;
  }

  // Nothing in the cloud folder names a local path or a non-episode video.
  void expect_nothing_local_in_the_cloud() {
    for (const auto& [path, bytes] : files_under(cloud)) {
      // JSON writes a backslash as two, so the path C:\TV appears as C:\\TV; the pattern is a
      // colon followed by two backslashes.
      EXPECT_EQ(bytes.find(":\\\\"), std::string::npos) << path << ": " << bytes;
      EXPECT_EQ(bytes.find("\"file:"), std::string::npos) << path << ": " << bytes;
    }
  }

  AppData file_document(const std::string& path) {
    Result<AppData> doc = decode_app_data(read(path));
    EXPECT_TRUE(doc.ok()) << path;
    return doc.ok() ? std::move(doc).value() : AppData{};
  }
};

TEST_F(CloudSyncTest, ProgressEventsTombstonesAndSettingsTravelBothWays) {
  Computer& a = start("DESKTOP");
  Computer& b = start("LAPTOP");
  ASSERT_NE(a.own_file, b.own_file);
  EXPECT_TRUE(exists(a.own_file));  // each start-up's first save writes the own file at once
  EXPECT_TRUE(exists(b.own_file));

  // On A: an episode, a local video, two events and a setting.
  a.store.data.media[episode_item(5, 1000, 10).key] = episode_item(5, 1000, 10);
  a.store.data.media[clip_item(10).key] = clip_item(10);
  a.store.data.calendar_events["e1"] = event_item("e1", 10);
  a.store.data.calendar_events["e2"] = event_item("e2", 10);
  a.store.data.alarm_lead_minutes = 15;
  // The stamp is what makes B take the setting; a changed value without it would tie with B's own
  // and stay behind.
  touch_settings(a.store.data, a.clock.wall);
  // Start-up counted as a pass, so the save below may share only after a full interval.
  minute_passes();
  save(a);
  EXPECT_FALSE(a.store.cloud_dirty);

  // B's tick pulls them, saves and shares at once.
  tick(b);
  const StateStore& got = b.store;
  MediaProgress want_episode = episode_item(5, 1000, 10);
  // A's paths are stripped from the shared copy, and B has none of its own to keep.
  want_episode.file_path = want_episode.poster_path = std::nullopt;
  EXPECT_EQ(got.data.media, (MediaMap{{want_episode.key, want_episode}}));
  EXPECT_EQ(got.data.calendar_events, a.store.data.calendar_events);
  EXPECT_EQ(got.data.alarm_lead_minutes, 15u);
  EXPECT_EQ(got.data.settings_updated_at_ms, a.store.data.settings_updated_at_ms);
  EXPECT_EQ(file_document(got.state_path), got.data);
  EXPECT_FALSE(got.cloud_dirty);

  // On B: further progress, an event deleted, other settings.
  b.store.data.media[want_episode.key].position_ms = 2000;
  b.store.data.media[want_episode.key].updated_at_ms = 20;
  b.store.data.calendar_events.erase("e2");
  // A deletion is the erase plus this mark. Without it A's file, which still holds e2, would bring
  // the event back at the next merge.
  b.store.data.calendar_event_tombstones["e2"] = b.clock.wall;
  b.store.data.alarm_lead_minutes = 30;
  // The earlier minute_passes() put B's clock a minute past A's settings stamp, so this change is
  // the newer one.
  touch_settings(b.store.data, b.clock.wall);
  minute_passes();
  save(b);

  tick(a);
  const MediaProgress& progress = a.store.data.media.at(want_episode.key);
  EXPECT_EQ(progress.position_ms, 2000u);
  EXPECT_EQ(progress.file_path, episode_item(5, 0, 0).file_path);  // A's own paths stay
  EXPECT_EQ(a.store.data.media.count(clip_item(10).key), 1u);      // never shared, never removed
  EXPECT_EQ(a.store.data.calendar_events.count("e2"), 0u);
  EXPECT_EQ(a.store.data.calendar_event_tombstones, b.store.data.calendar_event_tombstones);
  EXPECT_EQ(a.store.data.alarm_lead_minutes, 30u);
  EXPECT_EQ(a.store.data.calendar_events, b.store.data.calendar_events);
  expect_nothing_local_in_the_cloud();
}

TEST_F(CloudSyncTest, ThreeComputersAgreeOnceEachHasPassedTwice) {
  Computer& a = start("A");
  Computer& b = start("B");
  Computer& c = start("C");
  const std::uint64_t t = a.clock.wall;
  // x is stamped t + 100, after its deletion at t + 50, so it must live; y is stamped t + 60,
  // before its deletion at t + 70, so it must go.
  a.store.data.calendar_events["x"] = event_item("x", t + 100);
  b.store.data.calendar_event_tombstones["x"] = t + 50;
  b.store.data.calendar_event_tombstones["y"] = t + 70;
  c.store.data.calendar_events["y"] = event_item("y", t + 60);
  // A stamp of 5 is enough to win, because the other two computers leave their settings time at 0.
  touch_settings(c.store.data, 5);
  c.store.data.alarm_volume_percent = 25;
  // In the first round A writes before B and C have shared anything, so it learns of y's deletion
  // and the volume in the second. Saves suffice here, as a pass that is due merges the other files
  // as well as writing its own.
  for (int round = 0; round < 2; ++round) {
    minute_passes();
    for (Computer* computer : {&a, &b, &c}) save(*computer);
  }
  for (Computer* computer : {&b, &c}) {
    EXPECT_EQ(computer->store.data.calendar_events, a.store.data.calendar_events);
    EXPECT_EQ(computer->store.data.calendar_event_tombstones, a.store.data.calendar_event_tombstones);
    EXPECT_EQ(computer->store.data.alarm_volume_percent, 25u);
  }
  EXPECT_EQ(a.store.data.calendar_events, (EventMap{{"x", event_item("x", t + 100)}}));
  // x's tombstone fell to the newer x that reached its computer first.
  EXPECT_EQ(a.store.data.calendar_event_tombstones, (TombstoneMap{{"y", t + 70}}));
}

TEST_F(CloudSyncTest, OwnFileIsRewrittenAndOtherDeviceFilesNever) {
  ASSERT_TRUE(os::create_directories(devices).ok());
  // Another computer's file, with content no pass of ours would write.
  const std::string other = os::path_join(devices, "device-" + std::string(64, 'a') + ".json");
  // The document holds local paths and a video that is not shared, so rewriting it in shared form
  // would change its bytes and fail the comparisons below.
  const std::string other_bytes = *encode_app_data(foreign_document(7));
  write(other, other_bytes);
  // Upper-case hex digits must mark a file as belonging to a device too, so this one is also left
  // as it is.
  const std::string upper = os::path_join(devices, "device-" + std::string(64, 'B') + ".json");
  write(upper, other_bytes);
  Computer& a = start("DESKTOP");
  // It is merged, in its shared form, and left as it is.
  EXPECT_EQ(a.store.data.media.at("audio:the hobbit:chapter 01").position_ms, 42u);
  EXPECT_EQ(a.store.data.media.at("audio:the hobbit:chapter 01").cover_path, std::nullopt);
  EXPECT_EQ(a.store.data.media.count(clip_item(7).key), 0u);

  a.store.data.alarm_lead_minutes = 10;
  touch_settings(a.store.data, a.clock.wall);
  minute_passes();
  save(a);
  EXPECT_EQ(read(other), other_bytes);
  EXPECT_EQ(read(upper), other_bytes);
  // Equal bytes mean that the own file is the view of the current state down to the document time.
  EXPECT_EQ(read(a.own_file), *encode_app_data(cloud_view(a.store.data)));
}

TEST_F(CloudSyncTest, FilesWithoutADeviceNameAreMergedAndRewrittenInSharedForm) {
  ASSERT_TRUE(os::create_directories(devices).ok());
  const std::string laptop = os::path_join(devices, "Laptop.json");
  const std::string shared = os::path_join(cloud, "state.json");
  AppData laptop_doc = foreign_document(7);
  laptop_doc.calendar_events["e1"] = event_item("e1", 3);
  write(laptop, *encode_app_data(laptop_doc));
  AppData shared_doc = foreign_document(8);
  // begin() has to be the book, whose key starts with "audio:", since the check after start-up
  // looks for 99 there.
  shared_doc.media.begin()->second.position_ms = 99;  // newer than the laptop's copy
  shared_doc.alarm_snooze_short_minutes = 90;         // clamped when merged, kept in its file
  shared_doc.settings_updated_at_ms = 8;
  write(shared, *encode_app_data(shared_doc));

  Computer& a = start("DESKTOP");
  EXPECT_EQ(a.store.data.media.at("audio:the hobbit:chapter 01").position_ms, 99u);
  EXPECT_EQ(a.store.data.calendar_events.count("e1"), 1u);
  EXPECT_EQ(a.store.data.alarm_snooze_short_minutes, 60u);
  // Each file is rewritten from its own document and not from the merged state: the laptop's keeps
  // the older position 42, and the shared one keeps the snooze of 90 while the store holds 60.
  EXPECT_EQ(read(laptop), *encode_app_data(cloud_view(laptop_doc)));
  EXPECT_EQ(read(shared), *encode_app_data(cloud_view(shared_doc)));
  expect_nothing_local_in_the_cloud();
}

// Equal computer and user names give one device id and so one file, although the data folders
// differ. The computer that saved last leaves its view there.
TEST_F(CloudSyncTest, ComputersWithTheSameNamesShareOneFile) {
  Computer& a = start("PC", "ann");
  Computer& b = start("PC", "ann");
  EXPECT_EQ(a.own_file, b.own_file);
  b.store.data.alarm_lead_minutes = 30;
  touch_settings(b.store.data, b.clock.wall);
  minute_passes();
  save(b);
  EXPECT_EQ(files_under(devices).size(), 1u);
  EXPECT_EQ(read(b.own_file), *encode_app_data(cloud_view(b.store.data)));
}

TEST_F(CloudSyncTest, HostileFilesNeverStopAPassNorChangeLocalData) {
  ASSERT_TRUE(os::create_directories(devices).ok());
  const std::string hex(64, 'c');
  AppData later = foreign_document(7);
  // substr(1) drops the opening brace of the encoded document, so the added members and the old
  // ones form one object. Neither the higher schema number nor the unknown member may keep the
  // rest from being merged.
  const std::string later_bytes = R"({"schema_version":7,"future":{"a":[1,2]},)" + encode_app_data(later)->substr(1);
  // A whole document behind more padding than any state needs.
  AppData too_big = foreign_document(9);
  too_big.alarm_lead_minutes = 120;
  too_big.settings_updated_at_ms = 9;
  std::string huge = *encode_app_data(too_big);
  // Pads the text to 64 MiB plus one byte, 67,108,865 in all. Trailing spaces are valid JSON, so
  // only the size keeps this document out; its lead of 120 would show if it were merged.
  huge.append((64u << 20) + 1 - huge.size(), ' ');
  // A complete document under a name that does not end in .json. Its lead of 90 would show if the
  // pass read it.
  AppData in_tmp = foreign_document(9);
  in_tmp.alarm_lead_minutes = 90;
  in_tmp.settings_updated_at_ms = 9;
  const std::pair<std::string, std::string> files[] = {
      {"garbage.json", std::string("\x00\xff\xfe{\"schema_version\"", 20)},
      {"empty.json", ""},
      {"device-" + hex + ".json", later_bytes},
      {"wrong-types.json", R"({"schema_version":6,"updated_at_ms":1,"media":{"k":{"key":"k","title":5}}})"},
      {"huge.json", huge},
      {"Laptop.json.tmp", *encode_app_data(in_tmp)},
  };
  for (const auto& [name, bytes] : files) write(os::path_join(devices, name), bytes);
  // Folders named like documents must neither be read as files nor make the pass fail.
  ASSERT_TRUE(os::create_directories(os::path_join(devices, "device-" + std::string(64, 'd') + ".json")).ok());
  ASSERT_TRUE(os::create_directories(os::path_join(devices, "Folder.json")).ok());
  write(os::path_join(cloud, "state.json"), "[1,2,3]");

  Computer& a = start("DESKTOP");
  EXPECT_FALSE(a.store.cloud_dirty);  // the first pass completed
  AppData want;
  // The document time comes from this computer's clock and not from the merged file, whose time is
  // 7 ms ahead.
  want.updated_at_ms = a.clock.wall;
  want.media = cloud_view(later).media;  // the only document that counts
  EXPECT_EQ(a.store.data, want);
  for (const auto& [name, bytes] : files) {
    if (name != "device-" + hex + ".json") {
      EXPECT_EQ(read(os::path_join(devices, name)), bytes) << name;
    }
  }
  EXPECT_EQ(read(os::path_join(cloud, "state.json")), "[1,2,3]");
  EXPECT_TRUE(exists(a.own_file));
}

TEST_F(CloudSyncTest, AnUnchangedCloudViewIsNotWritten) {
  ASSERT_TRUE(os::create_directories(devices).ok());
  const std::string laptop = os::path_join(devices, "Laptop.json");
  write(laptop, *encode_app_data(cloud_view(foreign_document(7))));  // already in shared form
  Computer& a = start("DESKTOP");
  a.store.data.media[episode_item(5, 1000, 10).key] = episode_item(5, 1000, 10);
  a.store.data.media[clip_item(10).key] = clip_item(10);
  minute_passes();
  save(a);
  const std::string shared = read(a.own_file);
  // A replaced file gets the time of its new copy; these stay old unless something writes them.
  constexpr std::int64_t kOld = 1'000'000'000;
  for (const std::string& path : {a.own_file, laptop, a.store.state_path}) {
    ASSERT_TRUE(os::set_modified_time(path, kOld).ok());
  }
  const auto untouched = [&](const std::string& path) { return os::file_info(path)->modified_unix_seconds == kOld; };

  // Each save and tick comes a full minute after the one before, so it is not the spacing that
  // holds the writes back but the lack of anything new to write.
  for (int minute = 0; minute < 3; ++minute) {
    minute_passes();
    a.store.data.updated_at_ms = a.clock.wall;  // a caller's stamp alone is nothing new
    save(a);
    minute_passes();
    tick(a);
  }
  EXPECT_TRUE(untouched(a.own_file));
  EXPECT_TRUE(untouched(laptop));
  EXPECT_TRUE(untouched(a.store.state_path));
  EXPECT_EQ(read(a.own_file), shared);

  // What stays on this computer is no part of the view either.
  a.store.data.media[clip_item(10).key].position_ms = 9;
  minute_passes();
  save(a);
  EXPECT_FALSE(untouched(a.store.state_path));
  EXPECT_TRUE(untouched(a.own_file));

  // The position changes while the item's stamp stays, so this also shows that a change of content
  // is enough for the view to be written.
  a.store.data.media[episode_item(5, 0, 0).key].position_ms = 2000;
  minute_passes();
  save(a);
  EXPECT_FALSE(untouched(a.own_file));
  EXPECT_EQ(file_document(a.own_file).media.at(episode_item(5, 0, 0).key).position_ms, 2000u);
}

TEST_F(CloudSyncTest, OldTombstonesAndEndedEventsFromOtherComputersStayOut) {
  constexpr std::uint64_t kDay = 86'400'000;
  Computer& a = start("DESKTOP");
  // The tick runs a minute after start-up, so the ages below are reckoned from that later time.
  const std::uint64_t now = a.clock.wall + kCloudIntervalMs;
  AppData away;  // the file of a computer that was away for months
  // A current document time gets the file past the age limit for whole files, so that its marks
  // and events are judged one by one.
  away.updated_at_ms = now;
  away.calendar_event_tombstones = {{"61-days", now - 61 * kDay}, {"59-days", now - 59 * kDay}};
  CalendarEvent ended = event_item("ended-a-day-and-1ms-ago", 10);
  // The limit is exact: an event that ended a day and 1 ms ago stays out, one that ended exactly a
  // day ago still comes in.
  ended.end_ms = now - kDay - 1;
  ended.start_ms = ended.end_ms - 60'000;
  CalendarEvent ending = event_item("ended-a-day-ago", 10);
  ending.end_ms = now - kDay;
  ending.start_ms = ending.end_ms - 60'000;
  for (const CalendarEvent& e : {ended, ending, event_item("upcoming", 10)}) away.calendar_events[e.id] = e;
  ASSERT_TRUE(os::create_directories(devices).ok());
  write(os::path_join(devices, "device-" + std::string(64, 'a') + ".json"), *encode_app_data(away));

  minute_passes();
  tick(a);
  EXPECT_EQ(a.store.data.calendar_event_tombstones, (TombstoneMap{{"59-days", now - 59 * kDay}}));
  EXPECT_EQ(a.store.data.calendar_events.count("ended-a-day-and-1ms-ago"), 0u);
  EXPECT_EQ(a.store.data.calendar_events.count("ended-a-day-ago"), 1u);
  EXPECT_EQ(a.store.data.calendar_events.count("upcoming"), 1u);
  // The 61-day mark must not be passed on through A's own file either.
  EXPECT_EQ(file_document(a.own_file).calendar_event_tombstones, a.store.data.calendar_event_tombstones);
}

// A computer switched off for longer than marks are kept: the event cancelled meanwhile lies in
// its old file, and no mark is left anywhere to hold it off. The file stays, unmerged.
TEST_F(CloudSyncTest, AFileOlderThanTheMarkHorizonIsLeftOutButKept) {
  constexpr std::uint64_t kDay = 86'400'000;
  Computer& a = start("DESKTOP");
  const std::uint64_t now = a.clock.wall + kCloudIntervalMs;
  ASSERT_TRUE(os::create_directories(devices).ok());
  // Both events end far in the future and carry the same stamp, so the document time, 61 or 59
  // days back, is all that decides.
  for (const std::uint64_t days : {61, 59}) {
    AppData off;
    off.updated_at_ms = now - days * kDay;
    off.calendar_events["fair-" + std::to_string(days)] = event_item("fair-" + std::to_string(days), 10);
    write(os::path_join(devices, "device-" + std::string(64, days == 61 ? 'a' : 'b') + ".json"),
          *encode_app_data(off));
  }
  const std::string old_file = read(os::path_join(devices, "device-" + std::string(64, 'a') + ".json"));
  minute_passes();
  tick(a);
  EXPECT_EQ(a.store.data.calendar_events.count("fair-61"), 0u);
  EXPECT_EQ(a.store.data.calendar_events.count("fair-59"), 1u);
  EXPECT_EQ(read(os::path_join(devices, "device-" + std::string(64, 'a') + ".json")), old_file);
}

TEST_F(CloudSyncTest, SavesWithinAMinuteOfAPassTouchNoCloudFile) {
  Computer& a = start("DESKTOP");
  const std::string laptop = os::path_join(devices, "Laptop.json");
  const std::string laptop_bytes = *encode_app_data(foreign_document(1));
  // Start-up has already created devices by writing the own file. This document is not in shared
  // form, so a pass would rewrite it, and the comparison with the snapshot would show that.
  write(laptop, laptop_bytes);
  const auto before = files_under(cloud);

  a.clock.advance(kCloudIntervalMs - 1);
  a.store.data.alarm_lead_minutes = 10;
  touch_settings(a.store.data, a.clock.wall);
  save(a);
  EXPECT_TRUE(a.store.cloud_dirty);
  EXPECT_EQ(files_under(cloud), before);
  tick(a);  // less than a minute since start-up's pull
  EXPECT_EQ(files_under(cloud), before);

  // Completes the interval counted from start-up. The save and the tick in between did not restart
  // it, as neither made a pass.
  a.clock.advance(1);
  save(a);
  EXPECT_FALSE(a.store.cloud_dirty);
  EXPECT_EQ(file_document(a.own_file).alarm_lead_minutes, 10u);
  EXPECT_NE(read(laptop), laptop_bytes);
}

TEST_F(CloudSyncTest, TickSharesWhatSavesWithinTheMinuteLeftUnshared) {
  Computer& a = start("DESKTOP");
  a.clock.advance(1000);
  a.store.data.alarm_lead_minutes = 10;
  touch_settings(a.store.data, a.clock.wall);
  save(a);
  EXPECT_TRUE(a.store.cloud_dirty);
  a.clock.advance(kCloudIntervalMs - 1000);
  // Nothing has come in from elsewhere; the tick shares because cloud_dirty is still set and a
  // full interval has gone by since start-up's pass.
  tick(a);
  EXPECT_FALSE(a.store.cloud_dirty);
  EXPECT_EQ(a.store.last_cloud_write, a.clock.mono);
  EXPECT_EQ(file_document(a.own_file).alarm_lead_minutes, 10u);
  // The shared document carries the time of the tick, not that of the earlier save.
  EXPECT_EQ(file_document(a.own_file).updated_at_ms, a.clock.wall);
}

TEST_F(CloudSyncTest, ChangesFromOthersArriveWithTheNextTickOnly) {
  Computer& a = start("DESKTOP");
  Computer& b = start("LAPTOP");
  // Only A's clock moves, so A may share at once while B is still inside its own interval.
  a.clock.advance(kCloudIntervalMs);
  a.store.data.calendar_events["e1"] = event_item("e1", 10);
  save(a);
  b.clock.advance(kCloudIntervalMs - 1);
  tick(b);
  EXPECT_TRUE(b.store.data.calendar_events.empty());
  b.clock.advance(1);
  tick(b);
  EXPECT_EQ(b.store.data.calendar_events.count("e1"), 1u);
  EXPECT_EQ(b.store.last_cloud_pull, b.clock.mono);
}

TEST_F(CloudSyncTest, AVanishedFolderMakesPassesSucceedWithoutEffectUntilItReturns) {
  Computer& a = start("DESKTOP");
  test_support::remove_tree(onedrive);
  minute_passes();
  a.store.data.alarm_lead_minutes = 10;
  save(a);
  // A pass without a folder succeeds, but the change stays marked as unshared, which lets a later
  // tick deliver it.
  EXPECT_TRUE(a.store.cloud_dirty);
  minute_passes();
  tick(a);
  EXPECT_TRUE(a.store.cloud_dirty);
  EXPECT_EQ(a.store.cloud_folder, std::nullopt);
  EXPECT_FALSE(exists(onedrive));

  // Only the Quorlin folder comes back; the pass has to create devices again before it can write
  // the own file.
  ASSERT_TRUE(os::create_directories(cloud).ok());
  const std::string local_before = read(a.store.state_path);
  minute_passes();
  tick(a);                                            // found again: the tick saves and the save shares
  EXPECT_EQ(read(a.store.state_path), local_before);  // nothing new to save locally
  EXPECT_FALSE(a.store.cloud_dirty);
  EXPECT_EQ(a.store.cloud_folder, cloud);
  EXPECT_EQ(file_document(a.own_file).alarm_lead_minutes, 10u);
}

TEST_F(CloudSyncTest, WithoutTheQuorlinFolderNothingIsWrittenUntilTheUserCreatesIt) {
  // OneDrive itself remains. The program must not create the Quorlin folder on its own, as its
  // presence is what turns sharing on.
  test_support::remove_tree(cloud);
  Computer& a = start("DESKTOP");
  EXPECT_TRUE(files_under(onedrive).empty());
  EXPECT_FALSE(exists(cloud));
  EXPECT_TRUE(a.store.cloud_dirty);
  minute_passes();
  tick(a);
  EXPECT_FALSE(exists(cloud));
  EXPECT_TRUE(a.store.cloud_dirty);

  ASSERT_TRUE(os::create_directories(cloud).ok());
  minute_passes();
  tick(a);
  EXPECT_FALSE(a.store.cloud_dirty);
  EXPECT_TRUE(exists(a.own_file));
}

TEST_F(CloudSyncTest, WithoutAnyOneDriveFolderSavesWorkAndStayUnshared) {
  // Points to a folder that does not exist, and must be set before start(), which looks for the
  // cloud folder. The fixture's own folder is still there, so the last check can show that nothing
  // was written to it.
  ScopedEnv no_onedrive("OneDrive", tmp.file("nowhere"));
  Computer& a = start("DESKTOP");
  EXPECT_EQ(a.store.cloud_folder, std::nullopt);
  minute_passes();
  save(a);
  tick(a);
  EXPECT_TRUE(a.store.cloud_dirty);
  // With nowhere to write, the flush reports success, so a missing OneDrive does not turn shutdown
  // into an error.
  EXPECT_TRUE(flush_cloud_state(a.store).ok());
  EXPECT_TRUE(a.store.cloud_dirty);
  EXPECT_TRUE(files_under(cloud).empty());
}

TEST_F(CloudSyncTest, ShutdownFlushWritesRegardlessOfSpacing) {
  Computer& a = start("DESKTOP");
  a.clock.advance(1);
  a.store.data.alarm_lead_minutes = 30;
  save(a);
  ASSERT_TRUE(a.store.cloud_dirty);
  const std::string local_before = read(a.store.state_path);
  // The extra millisecond sets the flush time apart from the save time, so the check on
  // updated_at_ms can tell which of the two was written.
  a.clock.advance(1);
  EXPECT_TRUE(flush_cloud_state(a.store).ok());
  EXPECT_FALSE(a.store.cloud_dirty);
  EXPECT_EQ(file_document(a.own_file).alarm_lead_minutes, 30u);
  EXPECT_EQ(file_document(a.own_file).updated_at_ms, a.clock.wall);
  EXPECT_EQ(read(a.store.state_path), local_before);  // the flush only stamps in memory

  const auto after = files_under(cloud);
  EXPECT_TRUE(flush_cloud_state(a.store).ok());  // nothing unshared: nothing written
  EXPECT_EQ(files_under(cloud), after);
}

TEST_F(CloudSyncTest, AFailedPassIsReportedAndRetriedAMinuteLater) {
  Computer& a = start("DESKTOP");
  test_support::remove_tree(devices);
  // A plain file in place of the folder makes the writing of the own file fail although the cloud
  // folder is found.
  write(devices, "not a folder");
  minute_passes();
  a.store.data.alarm_lead_minutes = 30;
  EXPECT_FALSE(save_state(a.store).ok());
  EXPECT_TRUE(a.store.cloud_dirty);
  // A failed attempt uses up its interval too, so a lasting fault is not tried again at each save.
  EXPECT_EQ(a.store.last_cloud_write, a.clock.mono);
  EXPECT_EQ(file_document(a.store.state_path).alarm_lead_minutes, 30u);  // the local save happened

  a.clock.advance(1);
  // The flush ignores the spacing, so it tries and fails at once; it must leave the change marked
  // as unshared.
  EXPECT_FALSE(flush_cloud_state(a.store).ok());
  EXPECT_TRUE(a.store.cloud_dirty);
  minute_passes();
  EXPECT_FALSE(cloud_tick(a.store).ok());

  // With the obstacle gone, the next tick that is due creates the folder and shares the lead of 30
  // that has waited since the first failure.
  ASSERT_TRUE(os::remove_file(devices).ok());
  minute_passes();
  tick(a);
  EXPECT_FALSE(a.store.cloud_dirty);
  EXPECT_EQ(file_document(a.own_file).alarm_lead_minutes, 30u);
}

}  // namespace
}  // namespace velmot::storage
