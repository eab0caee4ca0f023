/*
 * Checks, against real files in a temporary folder, which window titles give a path, and how names
 * are lower-cased beyond ASCII. A title counts only when it holds the absolute path of an existing
 * regular file.
 */
#include <gtest/gtest.h>

#include "media/playing_file_win32.h"
#include "media/potplayer.h"
#include "os/os.h"
#include "test_support/temp_dir.h"

namespace velmot::media {
namespace {

TEST(FilePathFromTitle, OnlyAnExistingRegularFileNamedByAnAbsolutePath) {
  test_support::TempDir dir;
  const std::string file = dir.file("x.mkv");
  ASSERT_TRUE(os::write_file(file, "x", false).ok());
  // A folder with a media-like name: existing is not enough.
  const std::string folder = dir.file("poster.jpg");
  ASSERT_TRUE(os::create_directories(folder).ok());

  EXPECT_EQ(file_path_from_title(file + " - PotPlayer"), file);
  EXPECT_EQ(file_path_from_title("  " + file + "  - Daum PotPlayer"), file);
  EXPECT_EQ(file_path_from_title(file), file);
  EXPECT_EQ(file_path_from_title(file + " | PotPlayer"), std::nullopt);
  EXPECT_EQ(file_path_from_title(folder + " - PotPlayer"), std::nullopt);
  EXPECT_EQ(file_path_from_title(dir.file("gone.mkv") + " - PotPlayer"), std::nullopt);

  // The current directory belongs to the whole process. It is put back before `dir` is destroyed,
  // as Windows does not remove a folder that is in use as one.
  const Result<std::string> previous = os::current_directory();
  ASSERT_TRUE(previous.ok());
  ASSERT_TRUE(os::set_current_directory(dir.path()).ok());
  EXPECT_EQ(file_path_from_title("x.mkv - PotPlayer"), std::nullopt) << "relative, though it exists";
  ASSERT_TRUE(os::set_current_directory(*previous).ok());
}

TEST(UnicodeLower, FoldsBeyondAsciiAsFileNamesCompare) {
  EXPECT_EQ(unicode_lower("MOVIE.MKV"), "movie.mkv");
  EXPECT_EQ(unicode_lower("\xC3\x84RGER \xCE\xA3.mp3"), "\xC3\xA4rger \xCF\x83.mp3");  // Ä, Σ
  // The result is longer than the input: two bytes become three.
  EXPECT_EQ(unicode_lower("\xC4\xB0stanbul.mkv"), "i\xCC\x87stanbul.mkv");             // İ: i and a combining dot
  EXPECT_EQ(unicode_lower(""), "");
}

}  // namespace
}  // namespace velmot::media
