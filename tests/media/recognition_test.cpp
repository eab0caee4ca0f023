/*
 * Checks how a title, a path and the tags of a file become the name and key of an item. Episode
 * recognition runs over a shared table of cases, one test for each. The tests after it cover the
 * parts on their own: title cleaning, the audio check, folder and stem, and the choice between
 * album, track title and path. IdentifyItem and Labels then check how these parts combine and
 * which one wins when several apply.
 */
#include "media/recognition.h"

#include <gtest/gtest.h>

#include "media/episode_cases.h"

namespace velmot::media {
namespace {

using storage::EpisodeInfoSerde;

class RecognizeEpisode : public testing::TestWithParam<EpisodeCase> {};

TEST_P(RecognizeEpisode, Matches) {
  const EpisodeCase& c = GetParam();
  EXPECT_EQ(recognize_episode(c.title), c.want);
}

// The name of each case becomes the end of its test's name, so the names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Recognition, RecognizeEpisode, testing::ValuesIn(kEpisodeCases),
                         [](const testing::TestParamInfo<EpisodeCase>& i) { return std::string(i.param.name); });

TEST(CleanSeriesTitle, StripsEndsReplacesDotsAndCollapsesSpace) {
  // Spaces, brackets, dots and hyphens go at the ends, while underscores and dots inside turn into
  // spaces and runs shrink to one. The closing parenthesis of the year stays.
  EXPECT_EQ(clean_series_title("  [The_Show.. (2019)  - "), "The Show (2019)");
  // The no-break space and the ideographic space count as white space, so the pair becomes one
  // plain space.
  EXPECT_EQ(clean_series_title("a\u00A0\u3000b\tc"), "a b c");
  EXPECT_EQ(clean_series_title("._-[( "), "");
}

struct AudioCase {
  const char* text;
  bool want;
};

TEST(IsAudioFile, ExtensionsOfPathsAndTitles) {
  // A player marker at the end is dropped before the extension is read, one inside a folder name
  // is not. A leading dot starts no extension, and the match is exact: "aiff" is known, "aif" is
  // not.
  const AudioCase cases[] = {
      {"C:\\Books\\Dune\\01.MP3", true},
      {"Book.m4b - PotPlayer", true},
      {"x.alac", true},
      {"x.aiff", true},
      {"x.opus", true},
      {"x.wma", true},
      {"x.mka", true},
      {"x.dsf", true},
      {"x.dff", true},
      {"\\\\srv\\share\\a.FLAC", true},
      {"C:\\Clips - PotPlayer\\01.mp3", true},  // a marker in a folder name is no marker
      {"C:\\Music - PotPlayer\\clip.mkv", false},
      {"movie.mkv", false},
      {".mp3", false},
      {"mp3", false},
      {"a.mp3.txt", false},
      {"..", false},
      {"a.aif", false},
      {"a.flacc", false},
      {"", false},
  };
  for (const AudioCase& c : cases) EXPECT_EQ(is_audio_file(c.text), c.want) << c.text;
}

TEST(AudioKeyParts, FromPathAndFromTitle) {
  // Folder and stem, both in lower case; the title is not used when the path has a file name.
  EXPECT_EQ(audio_key_parts(std::string("C:\\Books\\The Hobbit\\Chapter 01.MP3"), "Chapter 01.MP3"),
            (AudioKeyParts{"the hobbit", "chapter 01"}));
  EXPECT_EQ(audio_key_parts(std::string("D:/Audio/Dune.m4b"), "x"), (AudioKeyParts{"audio", "dune"}));
  // A file at the root of a drive or share has no folder, so the group is empty; the share name
  // does not stand in for it.
  EXPECT_EQ(audio_key_parts(std::string("C:\\Dune.m4b"), "x"), (AudioKeyParts{"", "dune"}));
  EXPECT_EQ(audio_key_parts(std::string("\\\\srv\\share\\Dune.m4b"), "x"), (AudioKeyParts{"", "dune"}));
  // ".." is no file name, so the title supplies the second part while the folder still comes from
  // the path.
  EXPECT_EQ(audio_key_parts(std::string("C:\\Books\\.."), "Some Title"), (AudioKeyParts{"books", "some title"}));
  // A title used without a path keeps its extension.
  EXPECT_EQ(audio_key_parts(std::nullopt, "Dune Part ONE.mp3"), (AudioKeyParts{"", "dune part one.mp3"}));
}

TEST(AudioKeyParts, FolderIsCleanedAsTheStoredBookGroupIs) {
  // Leading spaces, a player marker and quotes must go here as they do in book_group, or the same
  // folder would give two different groups.
  EXPECT_EQ(audio_key_parts(std::string("C:\\Books\\ The Hobbit\\Chapter 01.mp3"), "x").group, "the hobbit");
  EXPECT_EQ(audio_key_parts(std::string("C:\\Books\\Dune - PotPlayer\\01.mp3"), "x").group, "dune");
  EXPECT_EQ(audio_key_parts(std::string("C:\\Books\\\"Dune\"\\01.mp3"), "x").group, "dune");
}

struct BookCase {
  const char* path;
  const char* want;
};

TEST(BookTitleFromPath, GenericStemsTakeTheFolder) {
  // A stem is generic when it is a bare number, or a word such as chapter, part, cd, track or disc
  // with a number: "Part-2" takes the folder. "Chapters", "chapter" and "Partridge" stand as they
  // are. Without a usable folder (a root, a blank name, bytes that are not UTF-8) even a generic
  // stem is kept.
  const BookCase cases[] = {
      {"Books\\The Hobbit\\Chapter 01.mp3", "The Hobbit"},
      {"Books\\The Hobbit\\02.mp3", "The Hobbit"},
      {"Books\\The Hobbit\\Chapters.mp3", "Chapters"},
      {"Books\\Dune.m4b", "Dune"},
      {"C:\\Books\\ Dune \\chapter.mp3", "chapter"},
      {"C:\\Books\\Dune\\Part-2.mp3", "Dune"},
      {"C:\\Books\\Dune\\cd 1.flac", "Dune"},
      {"C:\\Books\\Dune\\Partridge.mp3", "Partridge"},
      {"C:\\Chapter 1.mp3", "Chapter 1"},
      {"C:/Books/  Dune  /Track_7.ogg", "Dune"},
      {"C:\\Books\\   \\07.mp3", "07"},
      {"C:\\Books\\Dune\\  Disc 2  .mp3", "Dune"},
      {"C:\\Books\\Dune\\", "Dune"},
      {"C:\\", "Unknown audiobook"},
      {"C:\\Books\\Bad\xff\\01.mp3", "01"},
  };
  for (const BookCase& c : cases) EXPECT_EQ(book_title_from_path(c.path), c.want) << c.path;
}

Tag tag_with(TagType type, std::vector<TagItem> items) { return Tag{type, std::move(items), {}}; }

TEST(BookTitle, AlbumThenM4bTrackTitleThenPath) {
  // The stem is generic, so "Dune" in the results below shows that the path decided. The capital
  // extension must count as m4b too.
  const std::string m4b = "C:\\Books\\Dune\\Chapter 1.M4B";
  auto tags = [](AudioFormat format, std::vector<Tag> list) { return Result<AudioTags>(AudioTags{format, list}); };
  const TagItem album{ItemKey::album_title, "  Dune Messiah "};
  const TagItem empty_album{ItemKey::album_title, " "};
  // An item that has the key but no text.
  const TagItem binary_album{ItemKey::album_title, std::nullopt};
  const TagItem track{ItemKey::track_title, "Track Name"};

  EXPECT_EQ(book_title(m4b, Result<AudioTags>(make_error("unreadable"))), "Dune");
  EXPECT_EQ(book_title(m4b, tags(AudioFormat::mp4, {})), "Dune");
  // The album wins though the track title is listed first, and its outer spaces are trimmed.
  EXPECT_EQ(book_title(m4b, tags(AudioFormat::mp4, {tag_with(TagType::mp4_ilst, {track, album})})), "Dune Messiah");
  // An empty album is not skipped for the track title: the path decides.
  EXPECT_EQ(book_title(m4b, tags(AudioFormat::mp4, {tag_with(TagType::mp4_ilst, {empty_album, track})})), "Dune");
  // An album without text is passed over for the track title, unlike the blank one above.
  EXPECT_EQ(book_title(m4b, tags(AudioFormat::mp4, {tag_with(TagType::mp4_ilst, {binary_album, track})})),
            "Track Name");
  // The track title serves only m4b files; with m4a it is ignored and the folder is taken.
  EXPECT_EQ(book_title("C:\\Books\\Dune\\01.m4a", tags(AudioFormat::mp4, {tag_with(TagType::mp4_ilst, {track})})),
            "Dune");
  // The primary tag type wins over a tag found earlier; otherwise the first tag serves.
  const std::vector<Tag> mpeg = {tag_with(TagType::ape, {{ItemKey::album_title, "From APE"}}),
                                 tag_with(TagType::id3v2, {{ItemKey::album_title, "From ID3v2"}})};
  // The same two tags serve both calls: ID3v2 is the primary type for MPEG, while neither is
  // primary for FLAC, so there the first one wins.
  EXPECT_EQ(book_title("a.mp3", tags(AudioFormat::mpeg, mpeg)), "From ID3v2");
  EXPECT_EQ(book_title("a.flac", tags(AudioFormat::flac, mpeg)), "From APE");
}

TEST(BookGroup, FolderNameInItsOwnCase) {
  EXPECT_EQ(book_group("C:\\Books\\The Hobbit\\01.mp3"), "The Hobbit");
  // The broken byte becomes U+FFFD here, whereas book_title_from_path drops such a folder
  // altogether.
  EXPECT_EQ(book_group("C:/Books/Bad\xff/01.mp3"), "Bad\uFFFD");
  EXPECT_EQ(book_group("C:\\01.mp3"), std::nullopt);
  EXPECT_EQ(book_group("01.mp3"), std::nullopt);
}

TEST(IdentifyItem, AudioKeyWinsOverEpisodeAndPathDecidesAudio) {
  // The episode is still reported for an audio file, but the key is built from folder and stem.
  const ItemIdentity book = identify_item("Show S01E02.mp3", std::string("C:\\Books\\Dune\\Show S01E02.mp3"));
  EXPECT_TRUE(book.audio);
  EXPECT_EQ(book.episode, (EpisodeInfoSerde{"Show", 1, 2}));
  EXPECT_EQ(book.key, "audio:dune:show s01e02");
  // The title ends in .mp3, but the path says .mkv and decides.
  const ItemIdentity episode = identify_item("The.Office.S02E05.mp3", std::string("D:\\TV\\The.Office.S02E05.mkv"));
  EXPECT_FALSE(episode.audio);
  EXPECT_EQ(episode.key, "show:the office:s02e05");
  EXPECT_EQ(identify_item("Holiday Clip.mkv", std::nullopt).key, "file:holiday clip.mkv");
  // The two colons in a row hold the empty group, as there is no path to take a folder from.
  EXPECT_EQ(identify_item("Dune.M4B", std::nullopt).key, "audio::dune.m4b");
}

TEST(Labels, EpisodeLabelAndItemTitle) {
  // Labels use plain numbers, without the two-digit padding of the keys.
  EXPECT_EQ(episode_label(2, 5), "Season 2 \u00B7 Episode 5");
  EXPECT_EQ(episode_label(123, 0), "Season 123 \u00B7 Episode 0");
  const EpisodeInfoSerde ep{"Show", 1, 2};
  const std::optional<std::string> group = "Hobbit";
  // The series name comes first, then the book title for audio only, then the title as given.
  EXPECT_EQ(item_title(ep, true, "Book", "show.mp3", group), "Show");
  EXPECT_EQ(item_title(std::nullopt, true, "Book", "01.mp3", group), "Book");
  EXPECT_EQ(item_title(std::nullopt, true, "", "01.mp3", group), "01.mp3");
  EXPECT_EQ(item_title(std::nullopt, false, "Book", "clip.mkv", std::nullopt), "clip.mkv");
}

// Titles come in the form that normalising the stored map gives them at every start.
TEST(Labels, TitlesAndGroupsAreSettled) {
  const std::optional<std::string> group = "Hobbit";
  EXPECT_EQ(item_title(std::nullopt, true, "\"The Hobbit\" ", "01.mp3", group), "The Hobbit");
  // Both markers go here, while title_without_player_suffix removes only one.
  EXPECT_EQ(item_title(std::nullopt, true, "a - PotPlayer - PotPlayer", "01.mp3", group), "a");
  // A lone quote cleans away to nothing, and then the group serves. With no group the result is
  // empty: the file's title stands in only for a book title that was empty from the start.
  EXPECT_EQ(item_title(std::nullopt, true, "\"", "01.mp3", group), "Hobbit");
  EXPECT_EQ(item_title(std::nullopt, true, "\"", "01.mp3", std::nullopt), "");
  EXPECT_EQ(book_group("C:\\Books\\\"Dune\" - PotPlayer - PotPlayer\\01.mp3"), "Dune");
  EXPECT_EQ(book_group("C:\\Books\\\"\"\\01.mp3"), std::nullopt);
  // The quotes are gone from the series name in the key and in the episode itself, so the two
  // agree.
  EXPECT_EQ(identify_item("\"Show\" S01E02.mkv", std::nullopt).key, "show:show:s01e02");
  EXPECT_EQ(identify_item("\"Show\" S01E02.mkv", std::nullopt).episode, (EpisodeInfoSerde{"Show", 1, 2}));
}

}  // namespace
}  // namespace velmot::media
