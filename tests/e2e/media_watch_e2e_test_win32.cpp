// velmot.exe following fake-potplayer.exe over real files: what its watcher stores in
// state.json, the pictures beside it, and a player that stops answering.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "media/potplayer.h"
#include "media/potplayer_win32.h"
#include "os/os.h"
#include "storage/app_data.h"
#include "test_support/temp_dir.h"

namespace velmot::e2e {
namespace {

using storage::AppData;
using storage::MediaProgress;

// Posted as WM_COMMAND to velmot.exe's message window; the tests expect the process to end with
// exit code 0 after it.
constexpr WPARAM kExitCommand = 1004;

class MediaWatchE2E : public testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running. A foreign player window could otherwise
  // be sampled in place of the fake one.
  void SetUp() override { ASSERT_FALSE(player_window_exists()) << "a player window from elsewhere is open"; }

  // Creates the folder and file under the test's own directory and returns the path. The default
  // bytes are no real media, so tests that use them rely on names, folders and what the player
  // reports.
  std::string file_in(const std::string& folder, const std::string& name, const std::string& bytes = "frames") {
    const std::string dir = dir_.file(folder);
    EXPECT_TRUE(os::create_directories(dir).ok());
    const std::string path = dir + "\\" + name;
    EXPECT_TRUE(os::write_file(path, bytes, false).ok());
    return path;
  }

  std::unique_ptr<VelmotProcess> start_velmot() {
    auto velmot = std::make_unique<VelmotProcess>(dir_.path(), profile_.environment());
    EXPECT_NE(velmot->find_window(L"QuorlinMessageWindow"), nullptr) << velmot->error_output();
    return velmot;
  }

  // Posting does not wait for the message to be handled; wait_exit() does the waiting, and a
  // missing or nonzero exit code fails the test.
  static void stop(VelmotProcess& velmot) {
    PostMessageW(velmot.find_window(L"QuorlinMessageWindow"), WM_COMMAND, kExitCommand, 0);
    EXPECT_EQ(velmot.wait_exit(), std::optional<DWORD>(0));
  }

  // The record under `key` once it satisfies `condition`.
  std::optional<MediaProgress> record_becomes(const std::string& key,
                                              const std::function<bool(const MediaProgress&)>& condition) {
    // Filled inside the predicate, so the caller gets the very record that met the condition and
    // not one written later. It stays empty when none did.
    std::optional<MediaProgress> found;
    profile_.state_becomes([&](const AppData& data) {
      const auto entry = data.media.find(key);
      if (entry == data.media.end() || !condition(entry->second)) return false;
      found = entry->second;
      return true;
    });
    return found;
  }

  std::optional<MediaProgress> record(const std::string& key) {
    return record_becomes(key, [](const MediaProgress&) { return true; });
  }

  // Must stay declared before profile_, whose initializer calls dir_.file(); members are
  // initialized in declaration order.
  test_support::TempDir dir_;
  VelmotProfile profile_{dir_.file("LocalAppData")};
};

TEST_F(MediaWatchE2E, AnEpisodeIsStoredWithItsPathPositionAndPoster) {
  const std::string path = file_in("TV\\Show", "Show S01E02.mkv");
  const std::string poster = file_in("TV\\Show", "poster.jpg", "\xFF\xD8\xFF");
  FakePlayer player(path, {"/seek=00:01:00.000"});
  ASSERT_TRUE(player.started());
  auto velmot = start_velmot();
  const std::optional<MediaProgress> stored = record("show:show:s01e02");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "Show");
  EXPECT_EQ(stored->episode, (storage::EpisodeInfoSerde{"Show", 1, 2}));
  ASSERT_TRUE(stored->file_path);
  EXPECT_TRUE(media::same_path_text(*stored->file_path, path)) << *stored->file_path;
  ASSERT_TRUE(stored->poster_path);
  EXPECT_TRUE(media::same_path_text(*stored->poster_path, poster)) << *stored->poster_path;
  // The player starts at one minute and goes on playing while velmot.exe starts, so the stored
  // position may already be past 60,000 ms.
  EXPECT_GE(stored->position_ms, 60'000u);
  EXPECT_EQ(stored->duration_ms, 1'500'000u);
  stop(*velmot);
}

// A clip that is never stored plays between two plays of an episode; coming back, the episode's
// record keeps its own file and poster.
TEST_F(MediaWatchE2E, EpisodeClipEpisodeKeepsTheEpisodesPoster) {
  const std::string episode = file_in("TV\\Show", "Show S01E02.mkv");
  const std::string poster = file_in("TV\\Show", "poster.jpg", "\xFF\xD8\xFF");
  const std::string clip = file_in("Clips", "Trailer.mkv");
  FakePlayer player(episode, {"/seek=00:01:00.000"});
  ASSERT_TRUE(player.started());
  auto velmot = start_velmot();
  const std::string key = "show:show:s01e02";
  const std::optional<MediaProgress> first = record(key);
  ASSERT_TRUE(first && first->poster_path);

  ASSERT_TRUE(player.open(clip));
  // Two whole passes over the clip: each asks the state once.
  const std::size_t asked = player.count("GetPlayState");
  // The count is taken after the clip was opened, so questions asked about the episode before that
  // cannot satisfy the wait.
  ASSERT_TRUE(player.wait_for("GetPlayState", asked + 2));
  ASSERT_TRUE(player.open(episode));  // from the start, a minute behind the record

  // The first play began at 60,000 ms, so a position below that can only come from the second
  // play. Without this condition the old record would match at once.
  const std::optional<MediaProgress> back =
      record_becomes(key, [](const MediaProgress& r) { return r.position_ms < 60'000; });
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->file_path);
  EXPECT_TRUE(media::same_path_text(*back->file_path, episode)) << *back->file_path;
  ASSERT_TRUE(back->poster_path);
  EXPECT_TRUE(media::same_path_text(*back->poster_path, poster)) << *back->poster_path;
  const std::optional<AppData> data = profile_.read_state();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->media.size(), 1u) << "the clip is not stored";
  stop(*velmot);
}

TEST_F(MediaWatchE2E, PauseAndSeekEachGiveOneNewRecord) {
  FakePlayer player(file_in("TV", "Show S01E03.mkv"));
  ASSERT_TRUE(player.started());
  auto velmot = start_velmot();
  const std::string key = "show:show:s01e03";
  ASSERT_TRUE(record(key));

  ASSERT_TRUE(player.set_state(1));
  // Reads the position straight from the paused player. It no longer moves, so the stored record
  // can be compared for equality.
  const std::optional<media::PlayerSample> stopped = media::sample_potplayer();
  ASSERT_TRUE(stopped);
  // The pass after the pause records where it stopped; then nothing moves for two passes.
  const std::optional<MediaProgress> paused =
      record_becomes(key, [&](const MediaProgress& r) { return r.position_ms == stopped->position_ms; });
  ASSERT_TRUE(paused);
  // Two passes with two seconds of sleep between them take about four seconds, which leaves some
  // margin. An unchanged updated_at_ms then shows that no further record was written.
  Sleep(4500);
  EXPECT_EQ(record(key)->updated_at_ms, paused->updated_at_ms) << "nothing moved while paused";

  // The player is still paused, so the position stays at exactly 300,000 ms and the next record
  // can be matched by value.
  ASSERT_TRUE(player.set_position(300'000));
  const std::optional<MediaProgress> sought =
      record_becomes(key, [](const MediaProgress& r) { return r.position_ms == 300'000; });
  ASSERT_TRUE(sought);
  Sleep(4500);  // two passes
  EXPECT_EQ(record(key)->updated_at_ms, sought->updated_at_ms) << "one record for one seek";
  stop(*velmot);
}

TEST_F(MediaWatchE2E, AnAudiobookPartTakesItsAlbumAndCover) {
  Result<std::string> tagged = os::read_file(windows_path(std::string(VELMOT_FIXTURES) + "/media/tags.mp3"));
  ASSERT_TRUE(tagged.ok());
  // The tagged bytes are stored under an unrelated folder and file name. The key and book group
  // expected below follow the path, while the expected title appears nowhere in it and so has to
  // come from the file's contents.
  const std::string path = file_in("Books\\Hobbit", "Chapter 01.mp3", *tagged);
  FakePlayer player(path);
  ASSERT_TRUE(player.started());
  auto velmot = start_velmot();
  const std::optional<MediaProgress> stored = record("audio:hobbit:chapter 01");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->title, "Dune \u2013 \u00C9dition");
  EXPECT_EQ(stored->episode, std::nullopt);
  EXPECT_EQ(stored->book_group, "Hobbit");
  ASSERT_TRUE(stored->cover_path);
  // The test puts no picture beside the part, so the cover has to be taken from the mp3 and
  // written into the profile's covers folder.
  EXPECT_TRUE(stored->cover_path->starts_with(profile_.covers_folder())) << *stored->cover_path;
  EXPECT_TRUE(stored->cover_path->ends_with(".jpg")) << "the front cover";
  const Result<os::FileInfo> cover = os::file_info(*stored->cover_path);
  EXPECT_TRUE(cover.ok() && cover->is_regular);
  stop(*velmot);
}

// The name holds "S01E02", which would make a video an episode; as an mp3 in a book folder it must
// keep its audio key and carry no episode.
TEST_F(MediaWatchE2E, AnAudioFileNamedLikeAnEpisodeKeepsOneRecordAcrossARestart) {
  FakePlayer player(file_in("Books\\Book", "Show S01E02.mp3"));
  ASSERT_TRUE(player.started());
  const std::string key = "audio:book:show s01e02";
  {
    // The inner scope destroys the first VelmotProcess before the second starts. The player
    // outlives both, paused on the same file.
    auto velmot = start_velmot();
    ASSERT_TRUE(record(key));
    ASSERT_TRUE(player.set_state(1));
    stop(*velmot);
  }
  // Baseline for the restart. Waiting for a newer updated_at_ms ensures that the checks below read
  // a state written by the second run, not the one left by the first.
  const std::uint64_t saved = profile_.read_state()->updated_at_ms;
  auto velmot = start_velmot();
  ASSERT_TRUE(profile_.state_becomes([&](const AppData& data) { return data.updated_at_ms > saved; }));
  const AppData data = *profile_.read_state();
  // A second run that chose another key for the same file would leave two records here.
  ASSERT_EQ(data.media.size(), 1u);
  EXPECT_EQ(data.media.begin()->first, key);
  EXPECT_EQ(data.media.begin()->second.episode, std::nullopt);
  stop(*velmot);
}

TEST_F(MediaWatchE2E, APlayerThatStopsAnsweringDoesNotHoldTheWatcher) {
  FakePlayer player(file_in("TV", "Show S02E01.mkv"));
  ASSERT_TRUE(player.started());
  auto velmot = start_velmot();
  ASSERT_TRUE(record("show:show:s02e01"));
  // Silent for longer than the deadline, so a watcher that waited for its answers would pass it.
  ASSERT_TRUE(player.hang(static_cast<std::uint32_t>(2 * kDeadline.count())));
  Sleep(3000);  // a pass or two against the silent player
  // The exit is posted directly instead of through stop(), so that the time from request to exit
  // can be measured.
  const auto asked = std::chrono::steady_clock::now();
  PostMessageW(velmot->find_window(L"QuorlinMessageWindow"), WM_COMMAND, kExitCommand, 0);
  // At most a pass (each question gives up after 150 ms) and the two-second sleep.
  EXPECT_EQ(velmot->wait_exit(), std::optional<DWORD>(0));
  EXPECT_LT(std::chrono::steady_clock::now() - asked, kDeadline);
  // The player may still be silent, and the destructor's quit message would then have to wait for
  // it; ending the process first avoids that.
  player.kill();
}

}  // namespace
}  // namespace velmot::e2e
