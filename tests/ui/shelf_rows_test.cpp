/*
 * Checks how stored media records and calendar events become the rows of the TV shelf, the
 * bookshelf and the calendar. The helpers make records, map_of puts them in a map by key, and a
 * build function turns the map into sorted rows. Episodes collapse into one row per series, audio
 * parts into one per book, and both shelves put the newest first and stop at 500. Several results
 * depend on the order in which the map yields its records, so the keys in these tests matter.
 */
#include "ui/shelf_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace velmot::ui {
namespace {

constexpr std::uint64_t kMinute = 60000;

storage::MediaProgress episode(std::string key, std::string series, std::uint16_t e, std::uint64_t updated) {
  storage::MediaProgress m;
  m.key = std::move(key);
  m.title = series + " episode";
  m.episode = storage::EpisodeInfoSerde{series, 1, e};
  // Uses m.key because key has been moved from by now.
  m.file_path = "C:\\TV\\" + m.key + ".mkv";
  // Derived from the episode number, so a row's position tells which episode it was made from.
  m.position_ms = 1000 * e;
  m.duration_ms = 2000000;
  m.updated_at_ms = updated;
  return m;
}

// Each part gets the same title, so that only the group separates books unless a test changes the
// title.
storage::MediaProgress part(std::string key, std::string group, std::uint64_t position, std::uint64_t duration,
                            std::uint64_t updated) {
  storage::MediaProgress m;
  m.key = std::move(key);
  m.title = "The Long Road";
  m.book_group = std::move(group);
  m.file_path = "C:\\Books\\" + m.key + ".mp3";
  m.position_ms = position;
  m.duration_ms = duration;
  m.updated_at_ms = updated;
  return m;
}

storage::MediaMap map_of(std::initializer_list<storage::MediaProgress> records) {
  storage::MediaMap media;
  // Records come out in the map's order and not in that of the list, and of two with the same key
  // the later one stays.
  for (const storage::MediaProgress& r : records) media[r.key] = r;
  return media;
}

TEST(BuildTvShelf, OneCardPerSeriesFromItsNewestEpisodeNewestSeriesFirst) {
  // The audio record has the newest time, 999, so it would come first if it were not left out.
  // Alpha's second episode, at 300, replaces the first, at 100.
  const storage::MediaMap media =
      map_of({episode("show:a1", "Alpha", 1, 100), episode("show:a2", "Alpha", 2, 300),
              episode("show:b1", "Beta", 7, 200), episode("show:c", "alpha", 3, 50), part("audio:x", "g", 0, 1, 999)});
  const std::vector<TvShelfRow> rows = build_tv_shelf(media);
  ASSERT_EQ(rows.size(), 3u);  // series titles compare exactly, so "alpha" is its own
  EXPECT_EQ(rows[0], (TvShelfRow{"Alpha", "C:\\TV\\show:a2.mkv", std::nullopt, 2000, 2000000, 300, 1, 2}));
  EXPECT_EQ(rows[1].title, "Beta");
  EXPECT_EQ(rows[2].title, "alpha");
}

TEST(BuildTvShelf, AnEqualTimeKeepsTheEpisodeMetFirst) {
  const std::vector<TvShelfRow> rows =
      build_tv_shelf(map_of({episode("show:1", "Alpha", 1, 100), episode("show:2", "Alpha", 2, 100)}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].episode, 1);  // the map yields "show:1" first
}

TEST(BuildTvShelf, EqualTimesAcrossSeriesKeepTheirOrderAndSixHundredSeriesGiveTheNewestFiveHundred) {
  storage::MediaMap media;
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(1000 + i);
    // Halving gives neighbours the same time: 598 and 599 both get 299. The oldest hundred, with
    // times 0 to 49, fall away, which leaves number 101 as the last. Starting at 1000 keeps the
    // keys the same length, so that they sort like the numbers.
    media["show:" + n] = episode("show:" + n, "Series " + n, 1, static_cast<std::uint64_t>(i / 2));
  }
  const std::vector<TvShelfRow> rows = build_tv_shelf(media);
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(rows.front().title, "Series 1598");  // ties stay in the order met
  EXPECT_EQ(rows[1].title, "Series 1599");
  EXPECT_EQ(rows.back().title, "Series 1101");
}

TEST(BuildBookshelf, ThreePartsAreSummedAndTheNewestPartResumes) {
  // Listened time is 60 + 30 + 0 minutes of 3 * 60. The path and the resume position come from the
  // second part, whose time of 300 is the newest, and not from the last part.
  const std::vector<BookRow> rows = build_bookshelf(map_of({
      part("audio:road|1", "Road", 60 * kMinute, 60 * kMinute, 100),
      part("audio:road|2", "Road", 30 * kMinute, 60 * kMinute, 300),
      part("audio:road|3", "Road", 0, 60 * kMinute, 200),
  }));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].listened_ms, 90 * kMinute);
  EXPECT_EQ(rows[0].total_ms, 180 * kMinute);
  EXPECT_EQ(rows[0].part_count, 3u);
  EXPECT_EQ(rows[0].file_path, "C:\\Books\\audio:road|2.mp3");
  EXPECT_EQ(rows[0].resume_position_ms, 30 * kMinute);
  EXPECT_EQ(rows[0].updated_at_ms, 300u);
}

// The three parts share one time, so the order they are met in decides. The last one met resumes,
// unlike on the TV shelf, where the first one met stays.
TEST(BuildBookshelf, PositionsPastTheDurationEqualTimesCoversAndSums) {
  storage::MediaProgress first = part("audio:b|1", "G", 90 * kMinute, 60 * kMinute, 100);
  storage::MediaProgress second = part("audio:b|2", "G", 5, UINT64_MAX, 100);
  second.cover_path = "C:\\covers\\b.jpg";
  storage::MediaProgress third = part("audio:b|3", "G", 7, 10, 100);
  third.cover_path = "C:\\covers\\other.jpg";
  const std::vector<BookRow> rows = build_bookshelf(map_of({first, second, third}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].listened_ms, 60 * kMinute + 5 + 7);  // the first part counts only its 60 minutes
  EXPECT_EQ(rows[0].total_ms, UINT64_MAX);               // saturates
  EXPECT_EQ(rows[0].cover_path, "C:\\covers\\b.jpg");    // the first cover met
  EXPECT_EQ(rows[0].file_path, third.file_path);         // met last at an equal time
  EXPECT_EQ(rows[0].resume_position_ms, 7u);
}

// A record is a part if its key starts with "audio:", or else if its path or title ends in an
// audio extension. Parts share a card only when both group and title agree.
TEST(BuildBookshelf, WhichRecordsArePartsAndHowTheyGroup) {
  storage::MediaProgress by_key = part("audio:k", "G", 0, 1, 1);
  by_key.file_path = "C:\\x\\readme.txt";  // the key decides first
  storage::MediaProgress by_path = part("file:1", "G", 0, 1, 2);
  // Same group as by_key, but the other title gives it a card of its own.
  by_path.title = "Other";
  storage::MediaProgress by_title = part("file:2", "", 0, 1, 3);
  by_title.file_path.reset();
  by_title.book_group.reset();
  by_title.title = "Chapter 1.M4B";
  storage::MediaProgress video = part("file:3", "G", 0, 1, 4);
  video.file_path = "C:\\x\\film.mkv";
  // Without the colon the key does not count, and the path is a film's, so this record is left out
  // like video.
  storage::MediaProgress short_key = part("audio", "G", 0, 1, 5);
  short_key.file_path = "C:\\x\\film.mkv";
  storage::MediaProgress same_title_other_group = part("audio:z", "H", 0, 1, 6);
  const std::vector<BookRow> rows =
      build_bookshelf(map_of({by_key, by_path, by_title, video, short_key, same_title_other_group}));
  std::vector<std::string> titles;
  for (const BookRow& r : rows) titles.push_back(r.title);
  // Newest first, from the times 6, 3, 2 and 1; the two films, at 4 and 5, are missing.
  EXPECT_EQ(titles, (std::vector<std::string>{"The Long Road", "Chapter 1.M4B", "Other", "The Long Road"}));
  EXPECT_EQ(rows[0].updated_at_ms, 6u);
  EXPECT_EQ(rows[3].updated_at_ms, 1u);
}

TEST(BuildBookshelf, KeepsTheNewestFiveHundredBooks) {
  storage::MediaMap media;
  for (int i = 0; i < 600; ++i) {
    const std::string key = "audio:" + std::to_string(i);
    // The times differ, so the order of the keys, where "audio:10" sorts before "audio:2", has no
    // influence. Times 0 to 99 are dropped.
    media[key] = part(key, "G" + std::to_string(i), 0, 1, static_cast<std::uint64_t>(i));
  }
  const std::vector<BookRow> rows = build_bookshelf(media);
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(rows.front().updated_at_ms, 599u);
  EXPECT_EQ(rows.back().updated_at_ms, 100u);
}

TEST(BuildCalendarRows, OrdersByStart) {
  storage::EventMap events;
  // The ids are in another order than the starts, so rows left in the order of the ids would fail.
  for (auto [id, start] : {std::pair{"a", 300}, {"b", 100}, {"c", 200}}) {
    events[id].id = id;
    events[id].start_ms = static_cast<std::uint64_t>(start);
  }
  std::vector<std::string> ids;
  for (const storage::CalendarEvent& e : build_calendar_rows(events)) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "a"}));
}

}  // namespace
}  // namespace velmot::ui
