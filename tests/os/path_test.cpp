/*
 * Checks the path functions, which work on text alone, so no file or folder named here has to
 * exist. One table gives the expected answer of seven functions for each path, and the separate
 * tests cover reading a bare name, joining and changing an extension. Both slashes count as
 * separators and drive letters are understood in every build. Where a path has no such part the
 * answer is nullopt, which is different from an empty text.
 */
#include "os/path.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace velmot::os {
namespace {

using Text = std::optional<std::string_view>;
// "None" and "" differ: "state.json" has the parent "", while "C:\" has no parent at all. In the
// same way "a." has an empty extension and ".hidden" has none.
constexpr std::nullopt_t kNone = std::nullopt;

struct PathCase {
  const char* name;
  std::string_view path;
  // Number of characters in the root prefix. For "\\server\share\a.mkv" it is 2 + 6 + 1 + 5 + 1 =
  // 15, up to and including the separator after the share.
  std::size_t root;
  // Not the same as having a root: "C:show.mkv" has a root of 2 and "\TV\a.mkv" one of 1, but both
  // still depend on a current drive or folder.
  bool absolute;
  // All five have the same type, so two values swapped in a row still compile. The folder name is
  // the last name within the parent, and there is none when the parent is only a root or empty.
  Text file_name, parent, stem, extension, folder_name;
};

// Windows rules in every build.
const PathCase kPathCases[] = {
    {"DriveFile", "C:\\Videos\\show.mkv", 3, true, "show.mkv", "C:\\Videos", "show", "mkv", "Videos"},
    {"LowerCaseDrive", "c:/a.mkv", 3, true, "a.mkv", "c:/", "a", "mkv", kNone},
    {"ForwardSlashes", "C:/Videos/show.mkv", 3, true, "show.mkv", "C:/Videos", "show", "mkv", "Videos"},
    {"FileAtDriveRoot", "C:\\show.mkv", 3, true, "show.mkv", "C:\\", "show", "mkv", kNone},
    {"DriveRoot", "C:\\", 3, true, kNone, kNone, kNone, kNone, kNone},
    {"BareDrive", "C:", 2, false, kNone, kNone, kNone, kNone, kNone},
    {"DriveRelative", "C:show.mkv", 2, false, "show.mkv", "C:", "show", "mkv", kNone},
    {"UncFile", "\\\\server\\share\\a.mkv", 15, true, "a.mkv", "\\\\server\\share\\", "a", "mkv", kNone},
    {"UncServerOnly", "\\\\server", 8, true, kNone, kNone, kNone, kNone, kNone},
    {"Device", "\\\\.\\pipe\\x", 9, true, "x", "\\\\.\\pipe\\", "x", kNone, kNone},
    {"ThreeSeparators", "\\\\\\x", 4, false, kNone, kNone, kNone, kNone, kNone},
    {"TwoSeparators", "\\\\", 2, false, kNone, kNone, kNone, kNone, kNone},
    {"UncRoot", "\\\\server\\share\\", 15, true, kNone, kNone, kNone, kNone, kNone},
    {"Verbatim", "\\\\?\\C:\\TV\\a.mkv", 7, true, "a.mkv", "\\\\?\\C:\\TV", "a", "mkv", "TV"},
    {"RootedOnCurrentDrive", "\\TV\\a.mkv", 1, false, "a.mkv", "\\TV", "a", "mkv", "TV"},
    {"Posix", "/home/u/state.json", 1, false, "state.json", "/home/u", "state", "json", "u"},
    {"PosixRoot", "/", 1, false, kNone, kNone, kNone, kNone, kNone},
    {"PosixFileAtRoot", "/state.json", 1, false, "state.json", "/", "state", "json", kNone},
    {"Relative", "Media\\a.mkv", 0, false, "a.mkv", "Media", "a", "mkv", "Media"},
    {"BareName", "state.json", 0, false, "state.json", "", "state", "json", kNone},
    {"Empty", "", 0, false, kNone, kNone, kNone, kNone, kNone},
    {"TrailingSeparator", "C:\\Videos\\Show\\", 3, true, "Show", "C:\\Videos", "Show", kNone, "Videos"},
    {"TwoTrailingSeparators", "C:\\Videos\\Show\\\\", 3, true, "Show", "C:\\Videos", "Show", kNone, "Videos"},
    {"DotComponentsSkipped", "C:\\TV\\.\\a.mkv\\.", 3, true, "a.mkv", "C:\\TV", "a", "mkv", "TV"},
    {"DoubledSeparator", "C:\\TV\\\\a.mkv", 3, true, "a.mkv", "C:\\TV", "a", "mkv", "TV"},
    {"DotDotHasNoName", "C:\\TV\\..", 3, true, kNone, "C:\\TV", kNone, kNone, "TV"},
    {"HiddenKeepsItsDot", ".hidden", 0, false, ".hidden", "", ".hidden", kNone, kNone},
    {"TrailingDotIsAnEmptyExtension", "a.", 0, false, "a.", "", "a", "", kNone},
    {"LastDotOnly", "a.b.c", 0, false, "a.b.c", "", "a.b", "c", kNone},
};

class PathRules : public testing::TestWithParam<PathCase> {};

// Traced for "C:\TV\.\a.mkv\.": the "." at the end is skipped, so the file name is "a.mkv". The
// "." before it is dropped as well, which leaves the parent "C:\TV" and the folder name "TV".
TEST_P(PathRules, Answer) {
  const PathCase& c = GetParam();
  EXPECT_EQ(path_root_length(c.path), c.root);
  EXPECT_EQ(is_absolute_windows_path(c.path), c.absolute);
  EXPECT_EQ(path_file_name(c.path), c.file_name);
  EXPECT_EQ(path_parent(c.path), c.parent);
  EXPECT_EQ(path_stem(c.path), c.stem);
  EXPECT_EQ(path_extension(c.path), c.extension);
  EXPECT_EQ(path_folder_name(c.path), c.folder_name);
}

INSTANTIATE_TEST_SUITE_P(Path, PathRules, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

TEST(Path, NameExtensionReadsTheTextAsOneName) {
  EXPECT_EQ(name_extension("b.mp3"), Text("mp3"));
  EXPECT_EQ(name_extension("x.mp3/"), Text("mp3/"));  // no path rules: the text is the name
  EXPECT_EQ(name_extension(".."), kNone);
  // A dot at the very start belongs to the name and begins no extension.
  EXPECT_EQ(name_extension(".x"), kNone);
}

TEST(Path, JoinUsesTheSeparatorTheBaseUses) {
  // The base already ends in a separator, so none is added.
  EXPECT_EQ(path_join("C:\\", "Quorlin"), "C:\\Quorlin");
  EXPECT_EQ(path_join("C:\\Users", "Quorlin"), "C:\\Users\\Quorlin");
  EXPECT_EQ(path_join("C:/Users", "Quorlin"), "C:/Users/Quorlin");
  // No separator goes in after a bare drive: "C:\x" would be an absolute path, while "C:x" stays
  // relative to the current folder of that drive.
  EXPECT_EQ(path_join("C:", "x"), "C:x");
  EXPECT_EQ(path_join("", "x"), "x");
  // This base contains no separator to copy, so the one of the platform is used.
  EXPECT_EQ(path_join("base", "data"), std::string("base") + kPathSeparator + "data");
}

TEST(Path, WithExtensionReplacesTheLastExtension) {
  const std::string p = path_join(path_join("base", "data"), "state.json");
  // The new extension may contain a dot itself. Replacing "json" by "json.tmp" gives the same path
  // as adding ".tmp", a temporary name beside the real file.
  EXPECT_EQ(path_with_extension(p, "json.tmp"), p + ".tmp");
  EXPECT_EQ(path_with_extension("covers/abc.jpg", "tmp"), "covers/abc.tmp");
  EXPECT_EQ(path_with_extension("covers\\abc", "tmp"), "covers\\abc.tmp");
  EXPECT_EQ(path_with_extension(".hidden", "tmp"), ".hidden.tmp");
  // The trailing separator is dropped, so the extension of the last name is replaced instead of a
  // new one being added after the separator.
  EXPECT_EQ(path_with_extension("a\\b.txt\\", "tmp"), "a\\b.tmp");
}

}  // namespace
}  // namespace velmot::os
