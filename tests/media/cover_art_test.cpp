/*
 * Tests where cover images come from and where they are kept. Posters are looked up beside a video
 * and in the folder above it. For audio, a picture is chosen from the tag, its format is
 * recognised from its first bytes, and a hash of the audio file's path, size and time and of the
 * picture names the file in the covers folder. An existing file of that name is reused. Most cases
 * work in temporary folders, but the last two also change LOCALAPPDATA for the whole process.
 */
#include "media/cover_art.h"

#include <gtest/gtest.h>

#include "media/audio_tag_reader.h"
#include "media/fixture_files.h"
#include "os/os.h"
#include "os/path.h"
#include "test_support/replace_recorder.h"
#include "test_support/scoped_env.h"
#include "test_support/temp_dir.h"

namespace velmot::media {
namespace {

using namespace std::string_literals;
using test_support::TempDir;

// ASSERT_TRUE returns from touch() alone, so a failed write is reported but the caller carries on.
// An existing file has its content replaced, which the reuse test needs.
void touch(const std::string& path, std::string_view bytes = "x") { ASSERT_TRUE(os::write_file(path, bytes, false)); }

// A show folder inside a season folder: <root>/Show/Season 1/episode.mkv.
struct ShowFolders {
  TempDir root;
  std::string show = root.file("Show");
  std::string season = os::path_join(show, "Season 1");
  std::string video = os::path_join(season, "episode.mkv");
  ShowFolders() {
    // EXPECT, because the ASSERT macros contain a return statement that does not compile in a
    // constructor.
    EXPECT_TRUE(os::create_directories(season));
    touch(video);
  }
};

TEST(FindPoster, EveryJpegNameBeforeEveryPngName) {
  ShowFolders f;
  // The names are crossed on purpose: a search going name by name, trying both extensions for
  // each, could stop at poster.png before reaching folder.jpg.
  touch(os::path_join(f.season, "poster.png"));
  touch(os::path_join(f.season, "folder.jpg"));
  EXPECT_EQ(find_poster(f.video), os::path_join(f.season, "folder.jpg"));
}

TEST(FindPoster, OwnFolderBeforeTheFolderAbove) {
  ShowFolders f;
  touch(os::path_join(f.show, "poster.jpg"));
  EXPECT_EQ(find_poster(f.video), os::path_join(f.show, "poster.jpg"));
  // A PNG in the video's own folder beats a JPEG one level up, so the order of extensions applies
  // within a folder, not across both.
  touch(os::path_join(f.season, "cover.png"));
  EXPECT_EQ(find_poster(f.video), os::path_join(f.season, "cover.png"));
}

TEST(FindPoster, DirectoriesAreNotPostersAndNothingIsFoundWithout) {
  ShowFolders f;
  // A directory bearing a poster name must be passed over without ending the search: cover.jpg,
  // added below, is still found beside it.
  ASSERT_TRUE(os::create_directories(os::path_join(f.season, "poster.jpg")));
  EXPECT_EQ(find_poster(f.video), std::nullopt);
  touch(os::path_join(f.season, "cover.jpg"));
  EXPECT_EQ(find_poster(f.video), os::path_join(f.season, "cover.jpg"));
  EXPECT_EQ(find_poster(""), std::nullopt);
}

// `bytes` is a std::string because some signatures contain zero bytes, which a plain C string
// would be cut at. `want` is nullopt where no extension is to be given.
struct ExtensionCase {
  const char* name;
  std::string bytes;
  std::optional<std::string_view> want;
};

TEST(CoverExtension, MagicBytesInOrder) {
  // The s suffix keeps embedded zeros, so the little-endian TIFF mark is four bytes long. The
  // cut-short entries show that a JPEG needs three bytes and a PNG its full eight. WebP and BMP
  // are real image formats but get no extension.
  const ExtensionCase cases[] = {
      {"jpeg3", "\xFF\xD8\xFF"s, "jpg"},
      {"jpeg2", "\xFF\xD8"s, std::nullopt},
      {"png", "\x89PNG\r\n\x1A\n"s, "png"},
      {"png7", "\x89PNG\r\n\x1A"s, std::nullopt},
      {"gif", "GIF89a"s, "gif"},
      {"tiffLittle", "II\x2A\x00"s, "tiff"},
      {"tiffBig", "MM\x00\x2A"s, "tiff"},
      {"webp", "RIFF\x10\x00\x00\x00WEBPVP8 "s, std::nullopt},
      {"bmp", "BM\x36\x00\x00\x00"s, std::nullopt},
      {"threeOther", "abc"s, std::nullopt},
      {"empty", ""s, std::nullopt},
  };
  for (const ExtensionCase& c : cases) EXPECT_EQ(cover_extension(c.bytes), c.want) << c.name;
}

TEST(CoverHash, Fnv1aOverLowerCasedPathSizeTimeAndPicture) {
  // Worked out independently: FNV-1a 64 over "c:\books\a.mp3", 1234 and 1700000000 as eight
  // little-endian bytes each, then FF D8 FF.
  EXPECT_EQ(cover_hash("C:\\Books\\A.MP3", 1234, 1700000000, "\xFF\xD8\xFF"), 0x59739fe5dcd0109cull);
  EXPECT_NE(cover_hash("a.mp3", 1, 2, "p"), cover_hash("a.mp3", 1, 3, "p"));  // touched file
  EXPECT_NE(cover_hash("a.mp3", 1, 2, "p"), cover_hash("b.mp3", 1, 2, "p"));
}

// A tag offered these pictures in this order, as a reader offers them.
Tag tag_with(const std::vector<Picture>& pictures) {
  Tag tag{TagType::id3v2, {}, {}};
  for (const Picture& p : pictures) tag.add_picture(p.type, p.mime_type, p.data);
  return tag;
}

TEST(CoverPicture, FirstFrontCoverElseFirstPicture) {
  // The back cover is offered first, so picking "front" shows that the type outweighs the order.
  // Without a front cover, as in the next tag, the order decides.
  const Tag both = tag_with({{kPictureBackCover, "", "back"}, {kPictureFrontCover, "", "front"}});
  EXPECT_EQ(cover_picture(both)->data, "front");
  const Tag others = tag_with({{kPictureBackCover, "", "back"}, {kPictureOther, "", "other"}});
  EXPECT_EQ(cover_picture(others)->data, "back");
  EXPECT_EQ(cover_picture(tag_with({})), nullptr);
}

// The covers folder is only named here, not created, so extraction has to create it. Its path is
// also what covers_folder() must return when LOCALAPPDATA points at `dir`.
struct CoverFolders {
  TempDir dir;
  std::string audio = dir.file("book.mp3");
  std::string covers = os::path_join(dir.file("Quorlin"), "covers");
  CoverFolders() { touch(audio, "audio bytes"); }
};

// A power cut after an unflushed rename could leave a cut-short cover under its final name,
// which every later extraction takes as it is.
TEST(ExtractCover, WritesThroughTheSharedFlushedReplace) {
  CoverFolders f;
  const Tag tag = tag_with({{kPictureFrontCover, "image/png", "\x89PNG\r\n\x1A\n"s}});
  const std::optional<std::string> cover =
      extract_cover_into(f.covers, f.audio, tag, test_support::recording_replace_steps());
  ASSERT_TRUE(cover.has_value());
  // The temporary file is the cover's own path with the extension "tmp", so it lies in the same
  // folder as the final file.
  EXPECT_EQ(test_support::replace_calls(),
            test_support::flushed_replace(os::path_with_extension(*cover, "tmp"), *cover));
}

TEST(ExtractCover, WritesOnceUnderTheHashNameAndReusesIt) {
  CoverFolders f;
  const std::string jpeg = "\xFF\xD8\xFF"s;
  const Tag tag = tag_with({{kPictureFrontCover, "image/jpeg", jpeg}});
  const std::optional<std::string> first = extract_cover_into(f.covers, f.audio, tag);
  ASSERT_TRUE(first.has_value());
  // The expected name is built from the file's real size and time, because extract_cover_into() is
  // given only the path and must read both itself.
  Result<os::FileInfo> info = os::file_info(f.audio);
  ASSERT_TRUE(info.ok());
  // Sixteen zero-padded hex digits and ".jpg" make 20 characters, which with the terminator fit in
  // the 32.
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.jpg",
                static_cast<unsigned long long>(
                    cover_hash(f.audio, info->size, static_cast<std::uint64_t>(info->modified_unix_seconds), jpeg)));
  EXPECT_EQ(*first, os::path_join(f.covers, name));
  EXPECT_EQ(os::read_file(*first).value(), jpeg);

  // The second extraction takes the file as it is: a changed content shows nothing was written.
  touch(*first, "kept");
  EXPECT_EQ(extract_cover_into(f.covers, f.audio, tag), first);
  EXPECT_EQ(os::read_file(*first).value(), "kept");
  EXPECT_EQ(os::list_directory(f.covers).value().size(), 1u);  // no temporary file left

  // A touched audio file (same bytes, new modification time) gets a cover of its own.
  ASSERT_TRUE(os::set_modified_time(f.audio, info->modified_unix_seconds + 60).ok());
  const std::optional<std::string> second = extract_cover_into(f.covers, f.audio, tag);
  ASSERT_TRUE(second.has_value());
  // Path, size and picture are unchanged, so the new time alone gives the different name. The
  // first cover is not replaced.
  EXPECT_NE(*second, *first);
  EXPECT_EQ(os::read_file(*second).value(), jpeg);
}

TEST(ExtractCover, SizeLimitAndUnknownFormats) {
  CoverFolders f;
  std::string limit(kMaxCoverBytes, '\0');
  // Three bytes replace three, so the length stays exactly kMaxCoverBytes. That size is still
  // accepted, and the single byte added below tips it over the limit.
  limit.replace(0, 3, "\xFF\xD8\xFF");
  EXPECT_TRUE(extract_cover_into(f.covers, f.audio, tag_with({{kPictureFrontCover, "", limit}})).has_value());
  EXPECT_FALSE(extract_cover_into(f.covers, f.audio, tag_with({{kPictureFrontCover, "", limit + "x"}})).has_value());
  EXPECT_FALSE(extract_cover_into(f.covers, f.audio, tag_with({{kPictureFrontCover, "", ""}})).has_value());
  EXPECT_FALSE(extract_cover_into(f.covers, f.audio, tag_with({{kPictureFrontCover, "", "abc"}})).has_value());
  EXPECT_FALSE(extract_cover_into(f.covers, f.audio, tag_with({})).has_value());
}

TEST(ExtractCover, FrontCoverInBmpGivesNoCoverEvenWithAJpegBesideIt) {
  CoverFolders f;
  const Result<AudioTags> tags = read_audio_tags(testing_fixtures::fixture("bmp_cover.mp3"));
  ASSERT_TRUE(tags.ok());
  // The picture is chosen before its format is looked at. An unsupported front cover therefore
  // ends the extraction instead of falling back to another picture in the tag.
  EXPECT_EQ(extract_cover_into(f.covers, f.audio, *chosen_tag(*tags)), std::nullopt);

  const Result<AudioTags> flac = read_audio_tags(testing_fixtures::fixture("tags.flac"));
  ASSERT_TRUE(flac.ok());
  // The tag comes from the fixture, but the path, size and time in the hash are still those of
  // f.audio.
  const std::optional<std::string> cover = extract_cover_into(f.covers, f.audio, *chosen_tag(*flac));
  ASSERT_TRUE(cover.has_value());
  EXPECT_EQ(os::path_extension(*cover), "jpg");  // the front cover, not the earlier back cover
}

TEST(ExtractCover, CoversFolderUnderLocalAppData) {
  CoverFolders f;
  // The kind is kept along with the value, so that a variable that was not set is removed again
  // rather than set to some text.
  const os::EnvValue saved = os::get_env("LOCALAPPDATA");
  ASSERT_TRUE(os::set_env("LOCALAPPDATA", f.dir.path()));
  const std::optional<std::string> folder = covers_folder();
  const std::optional<std::string> cover = extract_cover(f.audio, tag_with({{kPictureFrontCover, "", "GIF89a"}}));
  // Both results are collected first and the environment is put back before they are checked, so a
  // failing check on them cannot leave the changed value to later tests.
  ASSERT_TRUE(os::set_env("LOCALAPPDATA", saved.kind == os::EnvKind::set ? std::optional(saved.value) : std::nullopt));
  EXPECT_EQ(folder, f.covers);
  ASSERT_TRUE(cover.has_value());
  EXPECT_EQ(os::path_parent(*cover), f.covers);
  EXPECT_EQ(os::path_extension(*cover), "gif");
}

TEST(ExtractCover, CoversFolderWithoutAUsableLocalAppData) {
  const std::string under_cwd = os::path_join(os::path_join(*os::current_directory(), "Quorlin"), "covers");
  {
    // The braces end each override before the next begins, so they never nest.
    const test_support::ScopedEnv env("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(covers_folder(), under_cwd);
  }
  {
    const test_support::ScopedEnv env("LOCALAPPDATA", "");
    // Here the result is a relative path, without the current directory in front.
    EXPECT_EQ(covers_folder(), os::path_join("Quorlin", "covers"));
  }
#ifndef _WIN32
  // A lone FF byte is never valid UTF-8, and the folder is then the same as for an unset variable.
  const test_support::ScopedEnv env("LOCALAPPDATA", "\xFF");
  EXPECT_EQ(covers_folder(), under_cwd);
#endif
}

}  // namespace
}  // namespace velmot::media
