/*
 * Pins the decisions that follow a reading of a player: what changed since the remembered one,
 * whether the file path must be looked up again, and whether progress is due and may replace what
 * is stored. `sample` builds the new reading and `seen` the remembered one; both use process 7 by
 * default, so a test can vary one fact at a time. Times are passed in as plain numbers, so limits
 * are tested on both sides to the millisecond.
 */
#include "media/watch_policy.h"

#include <gtest/gtest.h>

namespace velmot::media {
namespace {

PlayerSample sample(std::string title, std::uint64_t duration, std::uint64_t position, std::uint32_t pid = 7) {
  PlayerSample s;
  s.title = std::move(title);
  s.duration_ms = duration;
  s.position_ms = position;
  s.state = PlayState::Playing;
  s.state_code = 2;
  s.process_id = pid;
  return s;
}

WatcherMemory seen(std::string title, std::uint64_t duration, std::uint64_t position) {
  WatcherMemory m;
  m.previous_title = std::move(title);
  m.previous_duration_ms = duration;
  m.previous_position_ms = position;
  m.previous_process_id = 7;
  return m;
}

// Both limits are exclusive. From 50'000 back to 49'000 is exactly a second and passes as no jump,
// while 48'999 is one. The length may differ by 2'000 either way, so 602'000 is the same media and
// 602'001 is not. A remembered length of 0 means not yet known, so learning it is no change.
TEST(ChangeFacts, JumpBackNeedsMoreThanASecondAndNewMediaMoreThanTwo) {
  const WatcherMemory m = seen("a.mkv - PotPlayer", 600'000, 50'000);
  EXPECT_FALSE(change_facts(m, sample("a.mkv - PotPlayer", 600'000, 49'000), 0).jumped_back);
  EXPECT_TRUE(change_facts(m, sample("a.mkv - PotPlayer", 600'000, 48'999), 0).jumped_back);
  EXPECT_FALSE(change_facts(m, sample("a.mkv - PotPlayer", 602'000, 50'000), 0).media_changed);
  EXPECT_FALSE(change_facts(m, sample("a.mkv - PotPlayer", 598'000, 50'000), 0).media_changed);
  EXPECT_TRUE(change_facts(m, sample("a.mkv - PotPlayer", 602'001, 50'000), 0).media_changed);
  EXPECT_TRUE(change_facts(m, sample("b.mkv - PotPlayer", 600'000, 50'000), 0).media_changed);
  EXPECT_FALSE(change_facts(seen("a", 0, 0), sample("a", 600'000, 0), 0).media_changed) << "first length known";
}

// Seconds are cut, not rounded: 19'999 - 10'000 gives 9, which keeps a ten-second limit from being
// reached a millisecond early.
TEST(ChangeFacts, ElapsedWholeSecondsAndZeroWhenTheClockSteppedBack) {
  WatcherMemory m = seen("a", 1000, 0);
  m.resolution_time_ms = 10'000;
  EXPECT_EQ(change_facts(m, sample("a", 1000, 0), 19'999).elapsed_seconds, 9u);
  EXPECT_EQ(change_facts(m, sample("a", 1000, 0), 20'000).elapsed_seconds, 10u);
  EXPECT_EQ(change_facts(m, sample("a", 1000, 0), 5'000).elapsed_seconds, 0u);
}

struct ScheduleCase {
  const char* name;
  bool path_known;
  ChangeFacts facts;
  std::uint32_t pid;
  ResolveStep want;
};

// The braces fill `ChangeFacts` by position: media changed, jumped back, elapsed seconds. Rows
// come in pairs around a limit, 9 and 10 seconds without a path, 29 and 30 with one. The other
// rows stay below the limit, so the one fact they set must force the full step by itself.
const ScheduleCase kScheduleCases[] = {
    {"NoPathSteady", false, {false, false, 9}, 7, ResolveStep::title_only},
    {"NoPathAfterTenSeconds", false, {false, false, 10}, 7, ResolveStep::full},
    {"NoPathNewMedia", false, {true, false, 0}, 7, ResolveStep::full},
    {"NoPathJumpBack", false, {false, true, 0}, 7, ResolveStep::full},
    {"NoPathOtherProcess", false, {false, false, 0}, 8, ResolveStep::full},
    {"PathSteady", true, {false, false, 29}, 7, ResolveStep::keep},
    {"PathAfterThirtySeconds", true, {false, false, 30}, 7, ResolveStep::full},
    {"PathNewMedia", true, {true, false, 1}, 7, ResolveStep::full},
    {"PathJumpBack", true, {false, true, 1}, 7, ResolveStep::full},
    {"PathOtherProcess", true, {false, false, 1}, 9, ResolveStep::full},
};

class ResolveSchedule : public testing::TestWithParam<ScheduleCase> {};

TEST_P(ResolveSchedule, Decides) {
  const ScheduleCase& c = GetParam();
  // `seen` remembers process 7, so the rows with 8 or 9 stand for another process.
  WatcherMemory m = seen("a", 1000, 0);
  if (c.path_known) m.resolved_path = "C:\\a.mkv";
  EXPECT_EQ(resolve_step(m, c.facts, c.pid), c.want);
}

INSTANTIATE_TEST_SUITE_P(Watch, ResolveSchedule, testing::ValuesIn(kScheduleCases),
                         [](const testing::TestParamInfo<ScheduleCase>& i) { return std::string(i.param.name); });

// A path that is missing or empty says nothing about the item, so with an equal key it is no
// change. Without that rule, losing the path for one reading would look like a new item.
TEST(ItemChanged, OtherKeyOrOtherKnownPath) {
  WatcherMemory m;
  m.recorded_key = "show:a:s01e02";
  m.recorded_path = "C:\\a\\A S01E02.mkv";
  EXPECT_FALSE(item_changed(m, "show:a:s01e02", std::nullopt));
  EXPECT_FALSE(item_changed(m, "show:a:s01e02", std::string()));
  EXPECT_FALSE(item_changed(m, "show:a:s01e02", m.recorded_path));
  EXPECT_TRUE(item_changed(m, "show:a:s01e02", "D:\\A S01E02.mkv"));
  EXPECT_TRUE(item_changed(m, "show:a:s01e03", m.recorded_path));
}

TEST(ShouldRecord, EveryFiveSecondsWhilePlayingAndEveryMoveOtherwise) {
  WatcherMemory m;
  m.recorded_position_ms = 10'000;
  EXPECT_TRUE(should_record(m, true, 10'000, 2)) << "changed item";
  EXPECT_FALSE(should_record(m, false, 14'999, 2));
  EXPECT_TRUE(should_record(m, false, 15'000, 2));
  EXPECT_TRUE(should_record(m, false, 5'000, 2)) << "backwards counts too";
  // Outside state 2 the five-second distance does not apply: a move of 1'000 is recorded at once,
  // but an unchanged position is not written again.
  for (std::int32_t not_playing : {-1, 0, 1, 5}) {
    EXPECT_TRUE(should_record(m, false, 11'000, not_playing)) << not_playing;
    EXPECT_FALSE(should_record(m, false, 10'000, not_playing)) << not_playing;
  }
}

// An episode needs no path, but audio does, even when an episode was also read from its name, as
// the fourth check shows. With neither, a path alone is not enough.
TEST(IsRecordable, EpisodesAndAudioWithAPath) {
  const storage::EpisodeInfoSerde episode{"Show", 1, 2};
  EXPECT_TRUE(is_recordable({episode, false, "show:show:s01e02"}, std::nullopt));
  EXPECT_TRUE(is_recordable({std::nullopt, true, "audio:b:01"}, "C:\\b\\01.mp3"));
  EXPECT_FALSE(is_recordable({std::nullopt, true, "audio::01.mp3"}, std::nullopt));
  EXPECT_FALSE(is_recordable({episode, true, "audio::show s01e02.mp3"}, std::nullopt));
  EXPECT_FALSE(is_recordable({std::nullopt, false, "file:clip.mkv"}, "C:\\clip.mkv"));
}

TEST(StoreRecord, ALaterStoredEntryWins) {
  storage::MediaMap media;
  storage::MediaProgress record;
  record.key = "show:a:s01e02";
  record.position_ms = 1000;
  record.updated_at_ms = 500;
  EXPECT_TRUE(store_record(media, record));
  record.position_ms = 2000;
  record.updated_at_ms = 500;
  EXPECT_TRUE(store_record(media, record)) << "an equal time is replaced";
  storage::MediaProgress ahead = record;
  ahead.updated_at_ms = 9000;
  ahead.position_ms = 7;
  // Put into the map directly, so the newer entry stands there whatever `store_record` would have
  // decided. Against its time of 9000, a record of 8999 is refused and position 7 stays; 9001 then
  // wins.
  media[ahead.key] = ahead;
  record.updated_at_ms = 8999;
  EXPECT_FALSE(store_record(media, record));
  EXPECT_EQ(media.at(record.key).position_ms, 7u);
  record.updated_at_ms = 9001;
  EXPECT_TRUE(store_record(media, record));
  EXPECT_EQ(media.at(record.key).position_ms, 2000u);
}

}  // namespace
}  // namespace velmot::media
