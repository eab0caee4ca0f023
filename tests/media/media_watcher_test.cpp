#include "media/media_watcher.h"

#include <gtest/gtest.h>

#include "os/os.h"
#include "shared_state/shared_state.h"
#include "storage/media_keys.h"
#include "storage/state_store.h"
#include "test_support/temp_dir.h"

namespace velmot::media {
namespace {

constexpr std::uint64_t kStartWallMs = 1'750'000'000'000;

// One watcher against a scripted player: each pass() moves both clocks two seconds on and,
// while the player plays, its position too.
class Watcher : public testing::Test {
 protected:
  void SetUp() override {
    storage::StoreClocks clocks{[this] { return wall_ms_; }, [this] { return static_cast<std::int64_t>(mono_ms_); }};
    Result<storage::StateStore> store = storage::open_store_in(dir_.file("data"), clocks);
    ASSERT_TRUE(store.ok()) << store.error().text;
    state_ = shared_state::make_shared_state(std::move(store).value());

    services_.sample = [this] { return player_; };
    services_.resolve_playing_file = [this](std::string_view) {
      ++resolutions_;
      return open_file_;
    };
    services_.file_path_from_title = [](std::string_view) { return std::optional<std::string>(); };
    services_.find_poster = [this](const std::string& path) {
      ++poster_searches_;
      return std::optional<std::string>(path + ".poster.jpg");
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
    const std::uint64_t saved_before = stored_at(memory_.recorded_key);
    watch_pass(*state_, memory_, services_);
    const bool recorded = stored_at(memory_.recorded_key) == wall_ms_ && saved_before != wall_ms_;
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
  storage::MediaMap media() { return state_->lock()->store.data.media; }
  shared_state::SharedState published() {
    auto shared = state_->lock();
    shared_state::SharedState copy(storage::StateStore{});
    copy.media_status = shared->media_status;
    copy.now_playing_title = shared->now_playing_title;
    copy.now_playing_detail = shared->now_playing_detail;
    copy.now_playing_position_ms = shared->now_playing_position_ms;
    copy.now_playing_duration_ms = shared->now_playing_duration_ms;
    copy.warning = shared->warning;
    return copy;
  }

  test_support::TempDir dir_;
  shared_state::SharedStateHandle state_;
  WatcherMemory memory_;
  WatchServices services_;
  std::optional<PlayerSample> player_;
  std::optional<std::string> open_file_;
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
  EXPECT_EQ(recorded, (std::vector<int>{0, 3, 6, 9}));  // positions 0, 6000, 12000, 18000
  EXPECT_EQ(poster_searches_, 1);
}

TEST_F(Watcher, PausedSeekRecordsOnceOnTheNextPass) {
  play("Show S01E02.mkv - PotPlayer", "C:\\TV\\Show S01E02.mkv", 30'000, 1);
  EXPECT_TRUE(pass());
  EXPECT_FALSE(pass());
  player_->position_ms += 1000;
  EXPECT_TRUE(pass());
  EXPECT_FALSE(pass());
  EXPECT_EQ(media().at("show:show:s01e02").position_ms, 31'000u);
  EXPECT_EQ(published().media_status, "Paused");
}

TEST_F(Watcher, HandlesAreSearchedOnChangesAndAfterTenOrThirtySeconds) {
  play("Show S01E02.mkv - PotPlayer", std::nullopt, 0);
  pass();
  EXPECT_EQ(resolutions_, 1) << "new media";
  for (int i = 0; i < 4; ++i) pass();  // 2 to 8 s: the title alone
  EXPECT_EQ(resolutions_, 1);
  pass();  // 10 s without a path
  EXPECT_EQ(resolutions_, 2);

  open_file_ = "C:\\TV\\Show S01E02.mkv";
  for (int i = 0; i < 5; ++i) pass();
  EXPECT_EQ(resolutions_, 3) << "10 s after the last search";
  for (int i = 0; i < 14; ++i) pass();  // up to 28 s the path found stays
  EXPECT_EQ(resolutions_, 3);
  pass();
  EXPECT_EQ(resolutions_, 4) << "30 s";

  player_->position_ms -= 1000 + 2000;  // exactly a second behind the last pass
  pass();
  EXPECT_EQ(resolutions_, 4);
  player_->position_ms -= 1001 + 2000;
  pass();
  EXPECT_EQ(resolutions_, 5) << "jumped back";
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
  EXPECT_EQ(stored.at("audio:book:show s01e02").episode, std::nullopt);
  EXPECT_EQ(stored.count("audio:dune:01"), 1u);
  EXPECT_EQ(stored.count("audio:talk:02"), 1u);
  storage::MediaMap normalised = stored;
  storage::normalize_media_map(normalised);
  ASSERT_EQ(normalised.size(), stored.size());
  for (const auto& [key, record] : stored) EXPECT_EQ(normalised.count(key), 1u) << key;
}

TEST(MediaWatcher, ReturnsAtOnceWhenStopIsAlreadyRequested) {
  shared_state::stop_requested.store(true);
  WatchServices services;
  int samples = 0;
  services.sample = [&] {
    ++samples;
    return std::optional<PlayerSample>();
  };
  services.monotonic_ms = [] { return std::uint64_t{0}; };
  media_watcher(shared_state::make_shared_state(storage::StateStore{}), services);
  shared_state::stop_requested.store(false);
  EXPECT_EQ(samples, 0);
}

}  // namespace
}  // namespace velmot::media
