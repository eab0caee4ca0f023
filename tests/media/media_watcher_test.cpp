/*
 * Drives watch_pass by hand against a scripted player, scripted lookups and two hand-moved clocks,
 * and checks the records, published fields and warnings it leaves behind. A test describes what
 * the player shows with play(), then calls pass(), which samples, lets the watcher store and
 * publish, and moves time on by two seconds. What the watcher remembers between passes lives in
 * memory_, so the order and number of passes decide what a test sees. The store itself is real and
 * writes into a temporary folder, which lets the tests make saves and cloud copies fail. The last
 * test runs the whole media_watcher loop instead of single passes.
 */
#include "media/media_watcher.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>
#include <utility>

#include "media/episode_cases.h"
#include "os/os.h"
#include "shared_state/shared_state.h"
#include "storage/cloud_state.h"
#include "storage/media_keys.h"
#include "storage/state_store.h"
#include "test_support/temp_dir.h"

namespace velmot::media {
namespace {

// A fixed start makes each timestamp exact: the first pass records 1'750'000'000'000 and the
// second one would record 2000 more.
constexpr std::uint64_t kStartWallMs = 1'750'000'000'000;

// One watcher against a scripted player: each pass() moves both clocks two seconds on and,
// while the player plays, its position too.
class Watcher : public testing::Test {
 protected:
  void SetUp() override {
    // The store reads the same two counters as the watcher, so times stamped by either agree and
    // no real time has to go by for an interval to run out.
    storage::StoreClocks clocks{[this] { return wall_ms_; }, [this] { return static_cast<std::int64_t>(mono_ms_); }};
    Result<storage::StateStore> store = storage::open_store_in(dir_.file("data"), clocks);
    ASSERT_TRUE(store.ok()) << store.error().text;
    state_ = shared_state::make_shared_state(std::move(store).value());

    // Returning no window while player_ is empty is also what protects the closures below: they
    // dereference player_ without a check, so title, numbers and process id may be asked for only
    // after a window was found.
    services_.player.find_window = [this]() -> std::optional<PlayerWindow> {
      if (!player_) return std::nullopt;
      return window_;
    };
    services_.player.read_title = [this](PlayerWindow) -> std::optional<std::string> { return player_->title; };
    services_.player.ask = [this](PlayerWindow, PlayerCommand command) -> std::optional<std::uint64_t> {
      // The hook is taken out before it is called, so it runs once even though several commands
      // follow. It runs ahead of the switch, so a play() inside it makes this very answer come
      // from the new file while the title in hand is still the old one.
      if (during_exchanges_) std::exchange(during_exchanges_, nullptr)();
      switch (command) {
        case PlayerCommand::GetDuration: return player_->duration_ms;
        case PlayerCommand::GetPosition: return player_->position_ms;
        case PlayerCommand::GetPlayState: return static_cast<std::uint32_t>(player_->state_code);
        default: return std::nullopt;
      }
    };
    services_.player.process_id = [this](PlayerWindow) { return player_->process_id; };
    // Stands for the full handle search. It keeps count and notes the window it was given, so
    // tests can check both when a search happens and for which player.
    services_.resolve_playing_file = [this](PlayerWindow window, std::string_view) {
      ++resolutions_;
      resolved_in_.push_back(window);
      return open_file_;
    };
    // Titles give no path here, which leaves resolve_playing_file as the one source of paths that
    // the tests control.
    services_.file_path_from_title = [](std::string_view) { return std::optional<std::string>(); };
    // The poster name is built from the video's path, so a poster that ended up with the wrong
    // item would show in the comparison.
    services_.find_poster = [this](const std::string& path) -> std::optional<std::string> {
      ++poster_searches_;
      if (without_poster_.contains(path)) return std::nullopt;
      return path + ".poster.jpg";
    };
    services_.read_audio_tags = [this](const std::string&) -> Result<AudioTags> {
      ++tag_reads_;
      return tags_;
    };
    services_.extract_cover = [](const std::string&, const Tag&) {
      return std::optional<std::string>("C:\\covers\\c.jpg");
    };
    services_.monotonic_ms = [this] { return mono_ms_; };
    services_.now_ms = [this] { return wall_ms_; };
    services_.repaint = [this] { ++repaints_; };
    services_.sleep = [](std::chrono::milliseconds) {};
  }

  // Replaces the whole sample and the open file but moves no clock and leaves the window alone.
  // Code 2 is the playing state, the one in which pass() advances the position; tests that need
  // the position to stand still pass 1.
  void play(const std::string& title, std::optional<std::string> path, std::uint64_t position = 0, int code = 2) {
    PlayerSample sample;
    sample.title = title;
    sample.duration_ms = 1'500'000;
    sample.position_ms = position;
    sample.state_code = code;
    sample.state = decode_play_state(code);
    sample.process_id = 42;
    player_ = sample;
    open_file_ = std::move(path);
  }

  // Runs one pass; true when it stored a record.
  bool pass() {
    // Read before the pass because the watcher may change recorded_key during it. An unknown key
    // gives 0, which no wall time here equals.
    const std::uint64_t saved_before = stored_at(memory_.recorded_key);
    watch_pass(*state_, memory_, services_);
    // A record carries the wall time of the pass that stored it. On the first pass the stamp goes
    // from 0 to the current time, so the result is true; two seconds later an untouched record
    // still has the old stamp and the result is false.
    const bool recorded = stored_at(memory_.recorded_key) == wall_ms_ && saved_before != wall_ms_;
    // Time moves after the sample was taken, so a test that edits player_ between passes edits a
    // position already two seconds past the last one the watcher saw.
    mono_ms_ += 2000;
    wall_ms_ += 2000;
    if (player_ && player_->state_code == 2) player_->position_ms += 2000;
    return recorded;
  }

  std::uint64_t stored_at(const std::string& key) {
    auto shared = state_->lock();
    const auto found = shared->store.data.media.find(key);
    return found == shared->store.data.media.end() ? 0 : found->second.updated_at_ms;
  }
  // Returns a copy made while the guard is still alive, so the result can be examined after the
  // lock is gone and later passes do not change it.
  storage::MediaMap media() { return state_->lock()->store.data.media; }
  std::optional<std::string> warning() { return state_->lock()->warning; }
  void set_warning(std::string text) { state_->lock()->warning = std::move(text); }
  // Puts a fresh tag set in place of the previous one, so an album from an earlier call does not
  // linger.
  void tags_with_album(const std::string& album) {
    AudioTags tags;
    Tag tag;
    tag.items.push_back({ItemKey::album_title, album});
    tags.tags.push_back(tag);
    tags_ = tags;
  }
  shared_state::SharedState published() {
    auto shared = state_->lock();
    // The copy starts from an empty store and takes over just the fields below. Records have to be
    // read through media(), not through this result.
    shared_state::SharedState copy(storage::StateStore{});
    copy.media_status = shared->media_status;
    copy.now_playing_title = shared->now_playing_title;
    copy.now_playing_detail = shared->now_playing_detail;
    copy.now_playing_position_ms = shared->now_playing_position_ms;
    copy.now_playing_duration_ms = shared->now_playing_duration_ms;
    copy.warning = shared->warning;
    return copy;
  }

  // Declared first and therefore destroyed last, so the folder outlives the state whose store
  // writes into it.
  test_support::TempDir dir_;
  shared_state::SharedStateHandle state_;
  WatcherMemory memory_;
  WatchServices services_;
  std::optional<PlayerSample> player_;
  PlayerWindow window_{0x1234};
  std::function<void()> during_exchanges_;  // runs once, after the title was read
  std::optional<std::string> open_file_;
  std::vector<PlayerWindow> resolved_in_;
  std::set<std::string> without_poster_;
  // Reading tags fails until a test supplies some, so by default an audio item has no album to
  // take its title from.
  Result<AudioTags> tags_ = make_error("no tags");
  std::uint64_t wall_ms_ = kStartWallMs;
  std::uint64_t mono_ms_ = 1'000'000;
  int resolutions_ = 0, poster_searches_ = 0, tag_reads_ = 0, repaints_ = 0;
};

TEST_F(Watcher, FirstPassRecordsTheEpisodeWithPathAndPosterAndPublishesIt) {
  const std::string path = "C:\\TV\\Show\\Show S01E02.mkv";
  play("Show S01E02.mkv - PotPlayer", path, 0);
  EXPECT_TRUE(pass());
  const storage::MediaMap stored = media();
  // The key is the lower-cased show name plus season and episode in two digits each: "Show S01E02"
  // becomes show:show:s01e02. The title keeps its capitals.
  ASSERT_EQ(stored.count("show:show:s01e02"), 1u);
  const storage::MediaProgress& record = stored.at("show:show:s01e02");
  EXPECT_EQ(record.title, "Show");
  EXPECT_EQ(record.episode, (storage::EpisodeInfoSerde{"Show", 1, 2}));
  EXPECT_EQ(record.file_path, path);
  EXPECT_EQ(record.poster_path, path + ".poster.jpg");
  EXPECT_EQ(record.cover_path, std::nullopt);
  EXPECT_EQ(record.book_group, std::nullopt);
  EXPECT_EQ(record.position_ms, 0u);
  EXPECT_EQ(record.duration_ms, 1'500'000u);
  EXPECT_EQ(record.updated_at_ms, kStartWallMs);

  const shared_state::SharedState shown = published();
  EXPECT_EQ(shown.media_status, "Playing");
  EXPECT_EQ(shown.now_playing_title, "Show");
  EXPECT_EQ(shown.now_playing_detail, "Season 1 \u00B7 Episode 2");
  EXPECT_EQ(shown.now_playing_duration_ms, 1'500'000u);
  EXPECT_EQ(repaints_, 1);

  // The record must already be in the file after this one pass; a store that was changed in memory
  // alone would satisfy the checks above but not this one.
  Result<std::string> file = os::read_file(dir_.file("data") + os::kPathSeparator + "state.json");
  ASSERT_TRUE(file.ok());
  EXPECT_NE(file->find("show:show:s01e02"), std::string::npos);
}

TEST_F(Watcher, PlayingRecordsAboutEveryThirdPassAndLooksUpThePosterOnce) {
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 0);
  std::vector<int> recorded;
  for (int i = 0; i < 10; ++i) {
    if (pass()) recorded.push_back(i);
  }
  // The position grows by 2000 a pass. At 2000 and 4000 past the last record nothing is stored, at
  // 6000 it is, so the records fall on passes 0, 3, 6 and 9.
  EXPECT_EQ(recorded, (std::vector<int>{0, 3, 6, 9}));  // positions 0, 6000, 12000, 18000
  EXPECT_EQ(poster_searches_, 1);
}

TEST_F(Watcher, PausedSeekRecordsOnceOnTheNextPass) {
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 30'000, 1);
  EXPECT_TRUE(pass());
  EXPECT_FALSE(pass());
  // A paused player gets a record for a move of one second, far less than the distance a playing
  // one has to cover. The pass after it finds the same position and stores nothing.
  player_->position_ms += 1000;
  EXPECT_TRUE(pass());
  EXPECT_FALSE(pass());
  EXPECT_EQ(media().at("show:show:s01e02").position_ms, 31'000u);
  EXPECT_EQ(published().media_status, "Paused");
}

TEST_F(Watcher, HandlesAreSearchedOnChangesAndAfterTenOrThirtySeconds) {
  play("Show S01E02.mkv - PotPlayer", std::nullopt, 0);
  // Counted from this pass as 0 s, the searches below fall at 10, 20 and 50 s: ten seconds apart
  // while there is no path, thirty once one was found.
  pass();
  EXPECT_EQ(resolutions_, 1) << "new media";
  for (int i = 0; i < 4; ++i) pass();  // 2 to 8 s: the title alone
  EXPECT_EQ(resolutions_, 1);
  pass();  // 10 s without a path
  EXPECT_EQ(resolutions_, 2);

  open_file_ = "C:\\TV\\Show S01E02.mkv";
  for (int i = 0; i < 5; ++i) pass();
  EXPECT_EQ(resolutions_, 3) << "10 s after the last search";
  // The last search was at 20 s, so these passes run from 22 to 48 s, and the one after them
  // reaches the full thirty seconds at 50 s.
  for (int i = 0; i < 14; ++i) pass();  // up to 28 s the path found stays
  EXPECT_EQ(resolutions_, 3);
  pass();
  EXPECT_EQ(resolutions_, 4) << "30 s";

  // pass() has already added 2000, so that much is taken off again as well. A step back of exactly
  // 1000 is tolerated; the next one, 1001, counts as a jump and starts a search at once.
  player_->position_ms -= 1000 + 2000;  // exactly a second behind the last pass
  pass();
  EXPECT_EQ(resolutions_, 4);
  player_->position_ms -= 1001 + 2000;
  pass();
  EXPECT_EQ(resolutions_, 5) << "jumped back";
  // The length has a tolerance too: a difference of 2000 from the pass before is still the same
  // media, one of 2001 is not.
  player_->duration_ms += 2000;
  pass();
  EXPECT_EQ(resolutions_, 5);
  player_->duration_ms += 2001;
  pass();
  EXPECT_EQ(resolutions_, 6) << "other length";
  player_->process_id = 43;
  pass();
  EXPECT_EQ(resolutions_, 7) << "other process";
}

TEST_F(Watcher, NotDetectedClearsWhatIsShownAndKeepsTheMemory) {
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 0);
  pass();
  const WatcherMemory before = memory_;
  // From here find_window gives nothing. The watcher has to clear what is shown yet keep
  // previous_title and recorded_key, so that an item can be picked up again when the player
  // returns.
  player_.reset();
  EXPECT_FALSE(pass());
  const shared_state::SharedState shown = published();
  EXPECT_EQ(shown.media_status, "PotPlayer not detected");
  EXPECT_EQ(shown.now_playing_title, std::nullopt);
  EXPECT_EQ(shown.now_playing_detail, std::nullopt);
  EXPECT_EQ(shown.now_playing_position_ms, 0u);
  EXPECT_EQ(shown.now_playing_duration_ms, 0u);
  EXPECT_EQ(memory_.previous_title, before.previous_title);
  EXPECT_EQ(memory_.recorded_key, before.recorded_key);
}

TEST_F(Watcher, OtherVideosAndAudioWithoutAPathArePublishedButNeverStored) {
  // Has a path but no season and episode in its name, which is not enough for a record. The audio
  // item below has the opposite lack: without a path there is no folder to build a key from and no
  // file to read tags from.
  play("Holiday clip.mkv - PotPlayer", "C:\\Clips\\Holiday clip.mkv", 0, 1);
  EXPECT_FALSE(pass());
  EXPECT_EQ(published().now_playing_title, "Holiday clip.mkv");
  EXPECT_EQ(published().now_playing_detail, std::nullopt);

  play("Chapter 01.mp3 - PotPlayer", std::nullopt, 5000, 1);
  EXPECT_FALSE(pass());
  EXPECT_EQ(published().now_playing_title, "Chapter 01.mp3");
  EXPECT_EQ(tag_reads_, 0);
  EXPECT_TRUE(media().empty());
}

TEST_F(Watcher, AudioTakesTheAlbumAsTitleAndTheCoverReadOnce) {
  AudioTags tags;
  Tag tag;
  tag.items.push_back({ItemKey::album_title, "The Hobbit"});
  tags.tags.push_back(tag);
  tags_ = tags;
  play("Chapter 01.mp3 - PotPlayer", "C:\\Books\\Hobbit\\Chapter 01.mp3", 0);
  for (int i = 0; i < 3; ++i) pass();
  // The key comes from the folder and file name, not from the album, so it reads hobbit while the
  // title is The Hobbit. A change to the tags therefore does not move the record to another key.
  ASSERT_EQ(media().count("audio:hobbit:chapter 01"), 1u);
  const storage::MediaProgress record = media().at("audio:hobbit:chapter 01");
  EXPECT_EQ(record.title, "The Hobbit");
  EXPECT_EQ(record.cover_path, "C:\\covers\\c.jpg");
  EXPECT_EQ(record.book_group, "Hobbit");
  EXPECT_EQ(record.poster_path, std::nullopt);
  EXPECT_EQ(tag_reads_, 1);
  EXPECT_EQ(published().now_playing_title, "The Hobbit");
}

TEST_F(Watcher, AStoredEntryFromALaterClockIsNotOverwritten) {
  storage::MediaProgress ahead;
  ahead.key = "show:show:s01e02";
  ahead.title = "Show";
  ahead.position_ms = 777;
  // The first two passes run at 0 and 2000 ms after the start, both behind this stamp of 3000, and
  // must leave the entry alone. The third runs at 4000 and may replace it.
  ahead.updated_at_ms = kStartWallMs + 3000;
  state_->lock()->store.data.media[ahead.key] = ahead;
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 0, 1);
  pass();
  pass();
  EXPECT_EQ(media().at(ahead.key).position_ms, 777u);
  player_->position_ms = 9000;
  pass();  // the wall clock has passed the stored time now
  EXPECT_EQ(media().at(ahead.key).position_ms, 9000u);
}

// What the watcher stores is already in the form the stored map is normalised to at every start
// and every cloud copy, so a file keeps one record.
TEST_F(Watcher, RecordsKeepTheirKeyThroughNormalisation) {
  const std::pair<const char*, const char*> items[] = {
      {"Show S01E02.mp3 - PotPlayer", "C:\\Books\\Book\\Show S01E02.mp3"},  // an audiobook named like an episode
      {"01.mp3 - PotPlayer", "C:\\Books\\ Dune - PotPlayer\\01.mp3"},       // a marker and a blank in the folder
      {"02.mp3 - PotPlayer", "C:\\Clips - PotPlayer\\Talk\\02.mp3"},
      {"Show.Name.S01E02.mkv - PotPlayer", "C:\\TV\\Show.Name.S01E02.mkv"},
  };
  for (const auto& [title, path] : items) {
    play(title, path, 0);
    ASSERT_TRUE(pass()) << path;
  }
  storage::MediaMap stored = media();
  EXPECT_EQ(stored.count("audio:book:show s01e02"), 1u);
  // For audio the folder and file name decide, even when the file name looks like an episode; the
  // record must not carry a season and episode as well.
  EXPECT_EQ(stored.at("audio:book:show s01e02").episode, std::nullopt);
  EXPECT_EQ(stored.count("audio:dune:01"), 1u);
  EXPECT_EQ(stored.count("audio:talk:02"), 1u);
  storage::MediaMap normalised = stored;
  storage::normalize_media_map(normalised);
  // Equal sizes together with every stored key being found again mean the two key sets are the
  // same: nothing was renamed, merged or dropped.
  ASSERT_EQ(normalised.size(), stored.size());
  for (const auto& [key, record] : stored) EXPECT_EQ(normalised.count(key), 1u) << key;
}

// The sequences below each come back to an item after another one in between that is never
// stored; what the item looked up for itself must come back with it.
TEST_F(Watcher, EpisodeClipEpisodeKeepsTheEpisodesPoster) {
  const std::string episode = "C:\\TV\\Show\\Show S01E02.mkv";
  // Starts a minute in so that the return at 0 further down is a clear move from the last recorded
  // position and leads to a new record, whose poster and path can then be checked.
  play("Show S01E02.mkv - PotPlayer", episode, 60'000);
  ASSERT_TRUE(pass());
  play("Trailer.mkv - PotPlayer", "C:\\Clips\\Trailer.mkv", 0);
  EXPECT_FALSE(pass());
  play("Show S01E02.mkv - PotPlayer", episode, 0);
  ASSERT_TRUE(pass()) << "moved a minute back";
  const storage::MediaProgress record = media().at("show:show:s01e02");
  EXPECT_EQ(record.poster_path, episode + ".poster.jpg");
  EXPECT_EQ(record.file_path, episode);
  EXPECT_EQ(record.position_ms, 0u);
}

TEST_F(Watcher, BookStreamBookKeepsTheBooksTitleAndCover) {
  tags_with_album("The Hobbit");
  const std::string part = "C:\\Books\\Hobbit\\Chapter 01.mp3";
  play("Chapter 01.mp3 - PotPlayer", part, 60'000);
  ASSERT_TRUE(pass());
  // Without a file there is no record, but the watcher's idea of the current item still changes,
  // which is when the book's album and cover could get lost.
  play("Radio Live.aac - PotPlayer", std::nullopt, 0);  // a stream: audio without a file
  EXPECT_FALSE(pass());
  EXPECT_EQ(published().now_playing_title, "Radio Live.aac");
  play("Chapter 01.mp3 - PotPlayer", part, 0);
  ASSERT_TRUE(pass());
  const storage::MediaProgress record = media().at("audio:hobbit:chapter 01");
  EXPECT_EQ(record.title, "The Hobbit");
  EXPECT_EQ(record.cover_path, "C:\\covers\\c.jpg");
  EXPECT_EQ(published().now_playing_title, "The Hobbit");
}

// A poster that was missing is looked for again the next time the file plays after another item.
TEST_F(Watcher, ALookUpThatFoundNothingIsRetriedAfterAnotherItem) {
  const std::string episode = "C:\\TV\\Show\\Show S01E02.mkv";
  without_poster_.insert(episode);
  play("Show S01E02.mkv - PotPlayer", episode, 60'000);
  ASSERT_TRUE(pass());
  EXPECT_EQ(media().at("show:show:s01e02").poster_path, std::nullopt);
  play("Trailer.mkv - PotPlayer", "C:\\Clips\\Trailer.mkv", 0);
  pass();
  without_poster_.clear();  // the user put one beside the file meanwhile
  play("Show S01E02.mkv - PotPlayer", episode, 0);
  ASSERT_TRUE(pass());
  EXPECT_EQ(media().at("show:show:s01e02").poster_path, episode + ".poster.jpg");
}

TEST_F(Watcher, AFailedSearchBetweenTwoGoodOnesKeepsPathAndPoster) {
  const std::string episode = "C:\\TV\\Show\\Show S01E02.mkv";
  play("Show S01E02.mkv - PotPlayer", episode, 0);
  ASSERT_TRUE(pass());
  // A path was found at 0 s, so the next search comes at 30 s. The loop below runs until that
  // search has failed.
  open_file_.reset();  // the next full search finds nothing for once
  while (resolutions_ < 2) pass();
  ASSERT_EQ(memory_.resolved_path, std::nullopt);
  // The failed search falls on position 30 000, itself a recording point in the six-second rhythm.
  // Running on to the next record gives 36 000, surely one made without a path; it must keep the
  // stored path and poster.
  while (!pass()) {
  }
  storage::MediaProgress record = media().at("show:show:s01e02");
  EXPECT_GT(record.position_ms, 30'000u) << "the pass without a path was recorded";
  EXPECT_EQ(record.file_path, episode);
  EXPECT_EQ(record.poster_path, episode + ".poster.jpg");

  open_file_ = episode;
  while (resolutions_ < 3) pass();
  while (!pass()) {
  }
  record = media().at("show:show:s01e02");
  EXPECT_EQ(record.file_path, episode);
  EXPECT_EQ(record.poster_path, episode + ".poster.jpg");
}

// The player switches files after its title was read and before it answers the position: the
// answers belong to the new file, so the sample is dropped.
TEST_F(Watcher, ATitleSwitchBetweenTitleAndNumbersDropsTheSample) {
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 600'000, 1);
  ASSERT_TRUE(pass());
  // The swap happens inside the first question to the player, after the title of episode 2 was
  // read. If the sample were kept, episode 3's position of 5000 would be stored under episode 2.
  during_exchanges_ = [this] { play("Show S01E03.mkv - PotPlayer", "C:\\TV\\Show S01E03.mkv", 5000, 1); };
  EXPECT_FALSE(pass());
  EXPECT_EQ(media().at("show:show:s01e02").position_ms, 600'000u);
  EXPECT_EQ(media().count("show:show:s01e03"), 0u);
  EXPECT_EQ(published().now_playing_detail, "Season 1 \u00B7 Episode 2") << "nothing published";
  // The hook is spent, so title and numbers now agree and episode 3 gets its own record.
  EXPECT_TRUE(pass());
  EXPECT_EQ(media().at("show:show:s01e03").position_ms, 5000u);
  EXPECT_EQ(media().at("show:show:s01e02").position_ms, 600'000u);
}

TEST_F(Watcher, TheHandlesSearchedAreThoseOfTheWindowThatGaveTheSample) {
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 0);
  const PlayerWindow sampled = window_;
  // The sample's window was found before this runs. A watcher that looked for the window a second
  // time would search the handles of 0x9999 and pair one player's title with another's file.
  during_exchanges_ = [this] { window_ = PlayerWindow{0x9999}; };  // another player window appears
  pass();
  EXPECT_EQ(resolved_in_, std::vector<PlayerWindow>{sampled});
}

// The watcher takes down only the warnings it put up itself, once their cause has passed.
TEST_F(Watcher, AWarningFromElsewhereStaysWhilePassesPublish) {
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 0);
  set_warning("Media file no longer exists: C:\\TV\\Gone.mkv");
  for (int i = 0; i < 4; ++i) pass();  // publications and a save
  EXPECT_EQ(warning(), "Media file no longer exists: C:\\TV\\Gone.mkv");
}

TEST_F(Watcher, AFailedSaveStaysShownUntilASaveSucceeds) {
  const std::string blocked = dir_.file("blocked");  // a folder where the file should be
  ASSERT_TRUE(os::create_directories(blocked).ok());
  std::string state_path;
  {
    auto shared = state_->lock();
    state_path = shared->store.state_path;
    // A folder cannot be written as a file, so saves fail from now on. The block ends the guard
    // before the pass, which needs the lock itself.
    shared->store.state_path = blocked;
  }
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 0);
  pass();
  const std::optional<std::string> failed = warning();
  ASSERT_TRUE(failed);
  pass();
  EXPECT_EQ(warning(), failed) << "a publication is no save";
  state_->lock()->store.state_path = state_path;
  // These passes run at 4 and 6 s. The record at 6 s brings the first save since the path was put
  // back, and that save takes the warning down.
  for (int i = 0; i < 2; ++i) pass();  // the next record, at 6 s
  EXPECT_EQ(warning(), std::nullopt);

  // Replaced meanwhile by another warning, the watcher's own is no longer its to take down.
  state_->lock()->store.state_path = blocked;
  // Passes at 8, 10 and 12 s; the record at 12 s fails to save and puts the watcher's warning up
  // again.
  for (int i = 0; i < 3; ++i) pass();
  ASSERT_TRUE(warning());
  set_warning("The calendar alarm window was interrupted; the alarm will retry.");
  state_->lock()->store.state_path = state_path;
  // The record at 18 s saves well, yet the text shown is no longer the watcher's own, so the
  // success must not clear it.
  for (int i = 0; i < 3; ++i) pass();
  EXPECT_EQ(warning(), "The calendar alarm window was interrupted; the alarm will retry.");
}

TEST_F(Watcher, ACloudFailureStaysShownUntilACloudCheckRunsThrough) {
  const std::string cloud = dir_.file("OneDrive") + os::kPathSeparator + "Quorlin";
  const std::string devices = cloud + os::kPathSeparator + "devices";
  ASSERT_TRUE(os::create_directories(cloud).ok());
  // A plain file sits where the cloud copy needs a folder, so the check fails until the file is
  // removed.
  ASSERT_TRUE(os::write_file(devices, "not a folder", false).ok());
  auto check_due = [this, &cloud] {
    auto shared = state_->lock();
    shared->store.cloud_folder = cloud;
    shared->store.cloud_dirty = true;
    // Setting both times two intervals back makes reading and writing due on the very next pass,
    // without running the passes that would fill the interval.
    shared->store.last_cloud_pull = static_cast<storage::MonotonicMs>(mono_ms_) - 2 * storage::kCloudIntervalMs;
    shared->store.last_cloud_write = shared->store.last_cloud_pull;
  };
  // Paused, so the position stands still and the first pass makes the only record; what changes
  // the warning afterwards is the cloud check alone.
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 0, 1);
  check_due();
  pass();
  const std::optional<std::string> failed = warning();
  ASSERT_TRUE(failed) << "shown after the pass that published";
  for (int i = 0; i < 5; ++i) pass();  // within the minute no check runs
  EXPECT_EQ(warning(), failed);
  ASSERT_TRUE(os::remove_file(devices).ok());
  check_due();
  pass();
  EXPECT_EQ(warning(), std::nullopt);
}

// On Windows 10 and 11 the first read of an online-only OneDrive file downloads it, which can
// take seconds. The watcher reads the other computers' files with the lock released: a save on
// another thread goes through while such a read lasts, and what was read is merged as ever.
TEST_F(Watcher, ASlowReadOfAnotherComputersFileHoldsNoSaveMeanwhile) {
  const std::string cloud = dir_.file("OneDrive") + os::kPathSeparator + "Quorlin";
  const std::string devices = cloud + os::kPathSeparator + "devices";
  ASSERT_TRUE(os::create_directories(devices).ok());
  const std::string other = devices + os::kPathSeparator + "device-" + std::string(64, 'a') + ".json";
  storage::AppData remote;
  remote.updated_at_ms = kStartWallMs;
  // Given a settings time so that the merge has a reason to take over the lead minutes; the 45
  // checked at the end can come only from this file.
  remote.settings_updated_at_ms = kStartWallMs;
  remote.alarm_lead_minutes = 45;
  ASSERT_TRUE(storage::write_document(other, remote).ok());
  {
    auto shared = state_->lock();
    shared->store.cloud_folder = cloud;
    shared->store.last_cloud_pull = static_cast<storage::MonotonicMs>(mono_ms_) - 2 * storage::kCloudIntervalMs;
  }

  // The other computer's file takes until the save below is done to read (at most half a
  // minute, so that a read under the lock shows as a failure instead of a hang).
  std::promise<void> reading, saved;
  std::shared_future<void> save_done = saved.get_future().share();
  bool saved_during_read = false;
  services_.read_cloud_file = [&](const std::string& path) {
    if (path == other) {
      // A promise can be fulfilled once, so this relies on the pass reading the other computer's
      // file a single time. Other paths go straight to the real reader.
      reading.set_value();
      saved_during_read = save_done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    }
    return storage::read_cloud_file(path);
  };
  // Calls watch_pass directly, since pass() would also take the lock and move the clocks on this
  // thread while the main one reads wall_ms_. No player is set, so the pass has no item of its own
  // to record.
  std::thread watcher([&] { watch_pass(*state_, memory_, services_); });
  reading.get_future().wait();
  {
    auto shared = state_->lock();
    storage::MediaProgress film;
    film.key = "file:c:\\films\\a.mkv";
    film.title = "a.mkv";
    film.updated_at_ms = wall_ms_;
    shared->store.data.media[film.key] = film;
    EXPECT_TRUE(storage::save_state(shared->store).ok());
  }
  // Fulfilled after the guard is gone, because the watcher needs the lock to merge what it has
  // read.
  saved.set_value();
  watcher.join();

  // Written on the watcher thread and read here after join(), which orders the two accesses.
  EXPECT_TRUE(saved_during_read);
  auto shared = state_->lock();
  EXPECT_EQ(shared->store.data.alarm_lead_minutes, 45u);  // merged as ever
  // The film was added while the read was under way, so the merge must work on the map as it is
  // now and not on one taken before the read.
  EXPECT_EQ(shared->store.data.media.count("file:c:\\films\\a.mkv"), 1u);
}

// Whatever the watcher records is already in the form that normalising the stored map gives at
// every start and every cloud copy: one item stays one record, and one card.
TEST_F(Watcher, NormalisingAFreshlyRecordedMapChangesNothing) {
  std::vector<std::string> names;
  for (const EpisodeCase& c : kEpisodeCases) names.push_back(c.title);
  // Quotes at an end, player markers inside, blanks: each a title that one pass of cleaning
  // would still change.
  const char* odd[] = {"\"Show\" S01E02",        "Show - PotPlayer S01E02",   "Show - PotPlayer - PotPlayer 1x02",
                       "\" Show \" s01e02",      "Show | PotPlayer 2x03",     "\"\" s01e02",
                       "Show \" - PotPlayer\" 1x01", "\"Dune\"",               "Dune - PotPlayer - PotPlayer",
                       " - PotPlayer",           "\"",                        "Chapter 01"};
  names.insert(names.end(), std::begin(odd), std::end(odd));
  // And combinations of such pieces, the same every run.
  const char* pieces[] = {"\"", " ", "Show", ".", "_", " - PotPlayer", " | PotPlayer", " - Daum PotPlayer",
                          "[Grp]", "S01E02", "3x07", "\u00C9t\u00E9", "-", "("};
  // A fixed seed and unsigned arithmetic, which wraps at 32 bits, give the same names in every
  // run, so a failing name can be reproduced.
  std::uint32_t seed = 24;
  for (int n = 0; n < 60; ++n) {
    std::string name;
    seed = seed * 1664525u + 1013904223u;
    // The top four bits give 0 to 15 and so one to five pieces: the first seed computed is
    // 1053852823, its top bits are 3, and the name gets four. The upper bits are used because the
    // low ones of such a generator repeat quickly.
    for (std::uint32_t k = 0, count = 1 + (seed >> 28) % 5; k < count; ++k) {
      seed = seed * 1664525u + 1013904223u;
      name += pieces[(seed >> 16) % std::size(pieces)];
    }
    names.push_back(name);
  }

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Three items a name, to send it through each place a name can come from: the window title of
    // a video, the album with the folder, and finally folder and file name with no tags to help.
    play(name + ".mkv - PotPlayer", std::nullopt, 0);  // an episode is stored without a path too
    pass();
    tags_with_album(name);
    play("01.mp3 - PotPlayer", "C:\\Books\\" + name + "\\01.mp3", 0);
    pass();
    tags_ = make_error("no tags");
    play(name + ".mp3 - PotPlayer", "C:\\Books\\" + name + "\\" + name + ".mp3", 0);
    pass();
  }
  const storage::MediaMap stored = media();
  // Names without an episode store nothing as a video and equal keys fall together, so the count
  // is not fixed; the lower bound makes sure the comparison below has plenty to compare.
  ASSERT_GT(stored.size(), 80u);
  storage::MediaMap normalised = stored;
  storage::normalize_media_map(normalised);
  EXPECT_EQ(normalised.size(), stored.size());
  for (const auto& [key, record] : stored) {
    const auto same = normalised.find(key);
    // Has to stop the test on a missing key, as the lines below dereference the iterator. Title
    // and group are compared ahead of the whole record so that a failure tells which of them
    // changed.
    ASSERT_NE(same, normalised.end()) << key;
    EXPECT_EQ(same->second.title, record.title) << key;
    EXPECT_EQ(same->second.book_group, record.book_group) << key;
    EXPECT_TRUE(same->second == record) << key;
  }
}

TEST(MediaWatcher, ReturnsAtOnceWhenStopIsAlreadyRequested) {
  // The flag is shared by the whole process. It is set before the loop starts and cleared before
  // the check, so tests that run later in the same process do not find it set.
  shared_state::stop_requested.store(true);
  WatchServices services;
  int samples = 0;
  // Counts samples through the service a pass has to call first. Most other services stay empty,
  // and calling an empty std::function throws, so a pass that went further would not go unnoticed.
  services.player.find_window = [&] {
    ++samples;
    return std::optional<PlayerWindow>();
  };
  services.monotonic_ms = [] { return std::uint64_t{0}; };
  media_watcher(shared_state::make_shared_state(storage::StateStore{}), services);
  shared_state::stop_requested.store(false);
  EXPECT_EQ(samples, 0);
}

}  // namespace
}  // namespace velmot::media
