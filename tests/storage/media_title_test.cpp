#include "storage/media_title.h"

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "os/path.h"

namespace velmot::storage {
namespace {

struct TitleCase {
  const char* name;
  std::string text;
  std::string want;
};
const TitleCase kTitleCases[] = {
    {"PlayerMarker", "Show.Name.S01E02.mkv - PotPlayer", "Show.Name.S01E02.mkv"},
    {"DrivePath", "C:\\Media\\Book\\01 Intro.mp3 - PotPlayer", "01 Intro.mp3"},
    {"QuotedWithBarMarker", "\"Movie\" | PotPlayer", "Movie"},
    {"EachMarkerCutOnceAtItsLastOccurrence", "a - PotPlayer - PotPlayer", "a - PotPlayer"},
    {"AllThreeMarkersInOrder", "x | PotPlayer - Daum PotPlayer - PotPlayer", "x"},
    {"TrailingSeparatorSkipped", "C:\\Videos\\", "Videos"},
    {"DriveAloneIsNoPath", "C:", "C:"},
    {"DriveWithoutSeparatorIsNoPath", "C:x\\y", "C:x\\y"},
    {"SingleSlashIsEmpty", "/", ""},
    {"OnlySeparators", "C:\\\\", ""},
    {"Unc", "\\\\server\\share\\clip.mp4", "clip.mp4"},
    {"ForwardSlashes", "//server/share/a.mkv", "a.mkv"},
    {"RootedPosix", "/home/u/b.mp3", "b.mp3"},
    {"RelativeIsNoPath", "folder\\x.mkv", "folder\\x.mkv"},
    {"UnicodeWhiteSpaceAndQuotes", "\xE3\x80\x80 \"\"C:/v/\xC3\xA9.mkv\"\" \xC2\xA0", "\xC3\xA9.mkv"},
    {"QuotesOnlyAtTheEnds", "\"a \"b\" c\"", "a \"b\" c"},
    {"MarkerWithoutBlankStays", "x- PotPlayer", "x- PotPlayer"},
    {"Empty", "  ", ""},
    // A first pass leaves what a second would remove; the result is what cleaning again keeps.
    {"BlankInsideQuotes", "\" x\"", "x"},
    {"QuotedLastPathComponent", "C:\\a\\\"b.mkv\"", "b.mkv"},
    {"QuotedPathInsideQuotes", "\" \"C:\\v\\ c.mkv\" \"", "c.mkv"},
};
class DisplayTitle : public testing::TestWithParam<TitleCase> {};
TEST_P(DisplayTitle, Cleans) { EXPECT_EQ(display_title(GetParam().text), GetParam().want); }
INSTANTIATE_TEST_SUITE_P(MediaTitle, DisplayTitle, testing::ValuesIn(kTitleCases),
                         [](const testing::TestParamInfo<TitleCase>& i) { return std::string(i.param.name); });

// Stored titles are cleaned again at every start and in every cloud copy; apart from the player's
// markers, which are cut once by design, a clean title must stay as it is.
TEST(DisplayTitle, CleaningACleanTitleKeepsIt) {
  for (const TitleCase& c : kTitleCases) {
    if (c.text.find("PotPlayer") != std::string::npos) continue;
    const std::string once = display_title(c.text);
    EXPECT_EQ(display_title(once), once) << c.name;
  }
}

// The title rule takes the text after the last separator, skipping one trailing separator only,
// and knows no roots, because stored keys were built with it; the file-name rule of the path
// module skips every trailing separator and "." component and has no name for a root or "..".
struct ComponentCase {
  const char* name;
  std::string_view text;
  std::string_view last_component;
  std::optional<std::string_view> file_name;
};
const ComponentCase kComponentCases[] = {
    {"Agree", "C:\\a\\b.mkv", "b.mkv", "b.mkv"},
    {"OneTrailingSeparator", "C:\\Videos\\", "Videos", "Videos"},
    {"TwoTrailingSeparators", "C:\\Videos\\\\", "", "Videos"},
    {"DriveRoot", "C:\\", "C:", std::nullopt},
    {"UncRoot", "\\\\server\\share\\", "share", std::nullopt},
    {"SingleSlash", "/", "", std::nullopt},
    {"DotLast", "C:\\a\\.", ".", "a"},
    {"DotDotLast", "C:\\a\\..", "..", std::nullopt},
};
class LastComponent : public testing::TestWithParam<ComponentCase> {};
TEST_P(LastComponent, TitleRuleBesideFileNameRule) {
  const ComponentCase& c = GetParam();
  EXPECT_EQ(last_path_component(c.text), c.last_component);
  EXPECT_EQ(os::path_file_name(c.text), c.file_name);
}
INSTANTIATE_TEST_SUITE_P(MediaTitle, LastComponent, testing::ValuesIn(kComponentCases),
                         [](const testing::TestParamInfo<ComponentCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velmot::storage
