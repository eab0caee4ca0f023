/*
 * Checks how media keys are spelled and how normalize_media_map rewrites a whole map in place. The
 * map tests build entries with item, run the normaliser and look the result up under the key it
 * should have built, so map key, entry key and cleaned title are checked together. An audio prefix
 * decides first, then episode data, and an entry with neither gets a hashed file key. The last two
 * tests bring two entries to one key and check which fields survive.
 */
#include "storage/media_keys.h"

#include <string>

#include <gtest/gtest.h>

#include "os/os.h"

namespace velmot::storage {
namespace {

MediaProgress item(std::string key, std::string title, std::uint64_t updated_at_ms) {
  MediaProgress m;
  m.key = std::move(key);
  m.title = std::move(title);
  m.updated_at_ms = updated_at_ms;
  return m;
}

// Files each entry under its own key, so of two items with the same key the later replaces the
// earlier. Tests that need a set order of meeting fill the map by hand instead.
MediaMap map_of(std::initializer_list<MediaProgress> items) {
  MediaMap m;
  for (const MediaProgress& i : items) m[i.key] = i;
  return m;
}

TEST(MediaKeys, KeyForms) {
  // Numbers are padded to two digits but not cut: 2 gives s02, while 123 stays s123.
  EXPECT_EQ(episode_key("The Office", 2, 5), "show:the office:s02e05");
  EXPECT_EQ(episode_key("X", 123, 7), "show:x:s123e07");
  EXPECT_EQ(audio_key("The Hobbit", "Chapter 01"), "audio:the hobbit:chapter 01");
  EXPECT_EQ(audio_key("", "a"), "audio::a");
  EXPECT_EQ(file_key("Holiday Clip.mkv"), "file:holiday clip.mkv");
  // Hex digits of either case count, here 32 'a' and 32 'F' for the 64 needed. One digit too few
  // or a 'g' among them fails, and the prefix must be lower case.
  EXPECT_TRUE(is_hashed_file_key("file:" + std::string(32, 'a') + std::string(32, 'F')));
  EXPECT_FALSE(is_hashed_file_key("file:" + std::string(63, 'a')));
  EXPECT_FALSE(is_hashed_file_key("file:" + std::string(63, 'a') + "g"));
  EXPECT_FALSE(is_hashed_file_key("FILE:" + std::string(64, 'a')));
}

TEST(NormalizeMediaMap, FileEntriesGetHashedKeysThatASecondRunKeeps) {
  // The name contains s02e05, but no episode data is set, so the entry is hashed as a file. The
  // hash covers the whole old key, its prefix included.
  MediaProgress clip = item("file:The Office s02e05.mkv", "The Office s02e05.mkv - PotPlayer", 1);
  clip.book_group = "  ";
  MediaMap media = map_of({clip, item("show:no episode", "x", 2)});
  normalize_media_map(media);
  const std::string hashed = "file:" + os::sha256_hex("file:The Office s02e05.mkv");
  ASSERT_EQ(media.size(), 2u);
  ASSERT_EQ(media.count(hashed), 1u);
  EXPECT_EQ(media.at(hashed).key, hashed);
  EXPECT_EQ(media.at(hashed).title, "The Office s02e05.mkv");
  EXPECT_EQ(media.at(hashed).book_group, std::nullopt);
  EXPECT_EQ(media.count("file:" + os::sha256_hex("show:no episode")), 1u);

  // Opening a store normalises what an earlier run saved, so hashing a hashed key again would move
  // the entry to a new key every time.
  const MediaMap once = media;
  normalize_media_map(media);
  EXPECT_EQ(media, once);
}

TEST(NormalizeMediaMap, UpperCaseHashedKeyIsKept) {
  const std::string key = "file:" + std::string(64, 'A');
  MediaMap media = map_of({item(key, "t", 1)});
  normalize_media_map(media);
  EXPECT_EQ(media.count(key), 1u);
}

TEST(NormalizeMediaMap, EpisodeGetsCleanedSeriesTitleAndShowKey) {
  MediaProgress old = item("file:whatever", "ignored", 1);
  old.episode = EpisodeInfoSerde{"The Office - PotPlayer", 2, 5};
  // A blank series title falls back to the entry's own title, whose last path component is "Lost".
  // Episode 100 keeps its three digits.
  MediaProgress untitled = item("x", "C:\\TV\\Lost", 1);
  untitled.episode = EpisodeInfoSerde{" ", 1, 100};
  MediaMap media = map_of({old, untitled});
  normalize_media_map(media);
  ASSERT_EQ(media.count("show:the office:s02e05"), 1u);
  const MediaProgress& got = media.at("show:the office:s02e05");
  EXPECT_EQ(got.key, "show:the office:s02e05");
  EXPECT_EQ(got.title, "The Office");
  EXPECT_EQ(got.episode->series_title, "The Office");
  ASSERT_EQ(media.count("show:lost:s01e100"), 1u);
  EXPECT_EQ(media.at("show:lost:s01e100").title, "Lost");
}

TEST(NormalizeMediaMap, AnAudiobookNamedLikeAnEpisodeStaysAnAudiobook) {
  // The audio prefix outranks the episode data, which is dropped; otherwise this part would move
  // to show:show:s01e02.
  MediaProgress part = item("audio:book:show s01e02", "Book", 1);
  part.episode = EpisodeInfoSerde{"Show", 1, 2};
  part.book_group = "Book";
  MediaMap media = map_of({part});
  normalize_media_map(media);
  ASSERT_EQ(media.count("audio:book:show s01e02"), 1u);
  EXPECT_EQ(media.size(), 1u);
  EXPECT_EQ(media.at("audio:book:show s01e02").episode, std::nullopt);
  EXPECT_EQ(media.at("audio:book:show s01e02").title, "Book");
}

struct AudioCase {
  const char* name;
  std::string key;
  std::string title;
  std::optional<std::string> book_group;
  std::string want_key;
  std::string want_title;
  std::optional<std::string> want_group;
};
// Without a usable book_group the group comes from the key, split at its last colon.
// "audio:C:\Books\Dune:Part 1" splits into "C:\Books\Dune" and "Part 1"; the group is cleaned to
// "Dune" and the key becomes "audio:dune:part 1". Only the key is lower-cased, so the stored group
// keeps its capitals.
const AudioCase kAudioCases[] = {
    {"GroupFromBookGroup", "audio:old:Chapter 01", "Intro - PotPlayer", "The Hobbit", "audio:the hobbit:chapter 01",
     "Intro", "The Hobbit"},
    {"GroupFromKey", "audio:C:\\Books\\Dune:Part 1", "", std::nullopt, "audio:dune:part 1", "Dune", "Dune"},
    {"BlankBookGroupFallsBackToKey", "audio:Dune:p", "t", " ", "audio:dune:p", "t", "Dune"},
    {"NameIsLastPathComponent", "audio:g:C\\x\\Part 2.MP3", "t", std::nullopt, "audio:g:part 2.mp3", "t", "g"},
    {"NoColonMeansNoGroup", "audio:Track 1", "", std::nullopt, "audio::track 1", "", std::nullopt},
    {"SplitAtTheLastColon", "audio:a:b:C", "t", std::nullopt, "audio:a:b:c", "t", "a:b"},
};
class NormalizeAudio : public testing::TestWithParam<AudioCase> {};
TEST_P(NormalizeAudio, RebuildsKeyTitleAndGroup) {
  const AudioCase& c = GetParam();
  MediaProgress m = item(c.key, c.title, 1);
  m.book_group = c.book_group;
  MediaMap media = map_of({m});
  normalize_media_map(media);
  ASSERT_EQ(media.size(), 1u);
  // Taken by position and not by key, so a wrongly built key shows up as a plain mismatch below.
  const MediaProgress& got = media.begin()->second;
  EXPECT_EQ(media.begin()->first, c.want_key);
  EXPECT_EQ(got.key, c.want_key);
  EXPECT_EQ(got.title, c.want_title);
  EXPECT_EQ(got.book_group, c.want_group);
}
INSTANTIATE_TEST_SUITE_P(NormalizeMediaMap, NormalizeAudio, testing::ValuesIn(kAudioCases),
                         [](const testing::TestParamInfo<AudioCase>& i) { return std::string(i.param.name); });

// Both keys become audio:book:ch1. The entry with time 200 wins and keeps its position 9, while
// the file and cover paths it lacks are filled in from the one with time 100.
TEST(NormalizeMediaMap, CollisionKeepsNewerPositionAndOlderPaths) {
  MediaProgress older = item("audio:Book:ch1", "Book", 100);
  older.file_path = "C:\\Books\\Book\\ch1.mp3";
  older.cover_path = "C:\\covers\\c.jpg";
  older.position_ms = 5;
  MediaProgress newer = item("audio:book:CH1", "Book", 200);
  newer.position_ms = 9;
  newer.poster_path = "C:\\new.jpg";
  // Either order of meeting must give the same result.
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    MediaMap media;
    media[order == 0 ? "a" : "b"] = older;
    media[order == 0 ? "b" : "a"] = newer;
    normalize_media_map(media);
    ASSERT_EQ(media.size(), 1u);
    const MediaProgress& got = media.at("audio:book:ch1");
    EXPECT_EQ(got.position_ms, 9u);
    EXPECT_EQ(got.updated_at_ms, 200u);
    EXPECT_EQ(got.file_path, older.file_path);
    EXPECT_EQ(got.cover_path, older.cover_path);
    EXPECT_EQ(got.poster_path, newer.poster_path);
    EXPECT_EQ(got.book_group, "book");  // from the newer key, which has a group of its own
  }
}

TEST(NormalizeMediaMap, EqualTimesKeepTheEntryMetFirst) {
  // With both times at 7 the entry under "1" wins, which relies on the map being walked in key
  // order. The loser still supplies the file path the winner lacks.
  MediaProgress first = item("audio:b:x", "first", 7);
  MediaProgress second = item("audio:B:X", "second", 7);
  second.file_path = "p";
  MediaMap media;
  media["1"] = first;
  media["2"] = second;
  normalize_media_map(media);
  const MediaProgress& got = media.at("audio:b:x");
  EXPECT_EQ(got.title, "first");
  EXPECT_EQ(got.file_path, "p");
}

}  // namespace
}  // namespace velmot::storage
