/*
 * Checks the JSON form in which the two feed links and the save time are stored, and where the
 * credentials file goes. The codec tests compare encoder output character for character, send it
 * back through the decoder, and feed the decoder a table of good and bad texts. Refusals must come
 * with an error text, and that text must not repeat a link. The path tests change LOCALAPPDATA and
 * the current directory, which belong to the whole process, so their fixture records both first
 * and restores them after each test.
 */
#include "calendar/feed/calendar_credentials.h"

#include <gtest/gtest.h>

#include <ostream>

#include "os/path.h"
#include "test_support/temp_dir.h"

namespace velmot::calendar::feed {
namespace {

constexpr const char* kOutlook = "https://outlook.example/owa/calendar/s3cr3t-0utl00k/calendar.ics";
constexpr const char* kGoogle = "https://calendar.example/ical/me/private-g00gl3t0k3n/basic.ics";

TEST(CredentialsJson, EncodesCompactlyInFixedOrderWithNullForAbsentLinks) {
  // A zero time is still written as a number; only the links turn into null. No spaces are
  // allowed, because the comparison is with the exact text.
  EXPECT_EQ(encode_credentials_json({std::nullopt, std::nullopt, 0}),
            R"({"outlook_ics_url":null,"google_ics_url":null,"saved_at_ms":0})");
  // The link holds quotes and a backslash, which have to come out escaped. The time is the largest
  // unsigned 64-bit value, so a detour through a signed integer or a double would change its
  // digits.
  EXPECT_EQ(encode_credentials_json({"https://a.example/x?y=\"q\"\\", std::nullopt, 18446744073709551615ULL}),
            R"({"outlook_ics_url":"https://a.example/x?y=\"q\"\\","google_ics_url":null,)"
            R"("saved_at_ms":18446744073709551615})");
}

TEST(CredentialsJson, RoundTripsBothLinksAndTime) {
  const CalendarCredentials in{kOutlook, kGoogle, 1734700000123ULL};
  Result<CalendarCredentials> out = decode_credentials_json(encode_credentials_json(in));
  ASSERT_TRUE(out.ok()) << out.error().text;
  // Comparing inside EXPECT_TRUE keeps the links out of the failure output, where EXPECT_EQ would
  // print both operands.
  EXPECT_TRUE(*out == in);
}

struct DecodeCase {
  const char* name;
  std::string plaintext;
  bool readable;
  CalendarCredentials want;  // when readable
};

// A failing case is named, never shown: its plaintext holds links.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// An empty want means no links and time 0, which is also what absent members must decode to.
// Duplicate members are refused even when their name is unknown, although a single unknown member
// is ignored. 1e999 is beyond the range of a double, and the byte FF cannot occur in UTF-8.
const DecodeCase kDecodeCases[] = {
    {"ExtraMemberIgnored",
     R"({"outlook_ics_url":"https://a.example/1","extra":{"k":[1,2]},"google_ics_url":null,"saved_at_ms":5})",
     true,
     {"https://a.example/1", std::nullopt, 5}},
    {"MissingMembers", R"({})", true, {}},
    {"NullLinksAndMissingTime", R"({"outlook_ics_url":null,"google_ics_url":null})", true, {}},
    {"SurroundingJsonWhiteSpace",
     " \t\r\n{\"google_ics_url\":\"https://g.example/\"}\n ",
     true,
     {std::nullopt, "https://g.example/", 0}},
    {"Empty", "", false, {}},
    {"OnlyWhiteSpace", " \n\t ", false, {}},
    {"TrailingText", R"({"outlook_ics_url":null} x)", false, {}},
    {"SecondObject", R"({} {})", false, {}},
    {"MemberGivenTwice",
     R"({"outlook_ics_url":"https://a.example/1","outlook_ics_url":"https://a.example/2"})",
     false,
     {}},
    {"UnknownMemberGivenTwice", R"({"x":1,"x":2})", false, {}},
    {"NotAnObject", R"(["https://a.example/1"])", false, {}},
    {"LinkNotAString", R"({"google_ics_url":7})", false, {}},
    {"NegativeTime", R"({"saved_at_ms":-1})", false, {}},
    {"FractionalTime", R"({"saved_at_ms":1.5})", false, {}},
    {"NullTime", R"({"saved_at_ms":null})", false, {}},
    {"NumberBeyondEveryWidth", R"({"saved_at_ms":1e999})", false, {}},
    {"NotUtf8", "{\"outlook_ics_url\":\"https://a.example/\xFF\"}", false, {}},
};

class DecodeCredentials : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCredentials, ReadsOrRefuses) {
  const DecodeCase& c = GetParam();
  Result<CalendarCredentials> got = decode_credentials_json(c.plaintext);
  // This has to be an ASSERT: the branches below read the value or the error, and only the
  // matching one exists.
  ASSERT_EQ(got.ok(), c.readable);
  if (c.readable) {
    EXPECT_TRUE(*got == c.want);
  } else {
    EXPECT_FALSE(got.error().text.empty());
  }
}

// The case name becomes the last part of the test name, such as
// Calendar/DecodeCredentials.ReadsOrRefuses/Empty, so names must be unique and limited to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Calendar, DecodeCredentials, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

// The reader's own messages quote what they read; ours must not carry the link.
TEST(CredentialsJson, ErrorTextsNeverQuoteTheLink) {
  // Must remain a piece of kGoogle, or the search for it below would prove nothing.
  const std::string secret = "private-g00gl3t0k3n";
  // The link sits in a different place each time: in a value before junk, as text after the
  // object, as a repeated member name, and in a string that never ends.
  for (const std::string& bad : {"{\"google_ics_url\":\"" + std::string(kGoogle) + "\" junk",
                                 "{\"google_ics_url\":\"" + std::string(kGoogle) + "\"}" + std::string(kGoogle),
                                 "{\"" + std::string(kGoogle) + "\":1,\"" + std::string(kGoogle) + "\":2}",
                                 "{\"google_ics_url\":\"" + std::string(kGoogle)}) {
    Result<CalendarCredentials> got = decode_credentials_json(bad);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text.find(secret), std::string::npos);
    EXPECT_EQ(got.error().text.find("https"), std::string::npos);
  }
}

TEST(CredentialsFolder, LocalAppDataOrTheCurrentDirectoryJoinedWithQuorlin) {
  const std::string base = os::path_join("base", "AppData");
  EXPECT_EQ(*credentials_folder(base, std::string("cwd")), os::path_join(base, "Quorlin"));
  // An empty LOCALAPPDATA counts as set: the result is the relative folder name alone, and the
  // current directory is not used. Only nullopt, on the next line, brings it in.
  EXPECT_EQ(*credentials_folder(std::string(), std::string("cwd")), "Quorlin");
  EXPECT_EQ(*credentials_folder(std::nullopt, std::string("cwd")), os::path_join("cwd", "Quorlin"));
  // The "gone" error of the current directory is replaced by the fixed text.
  EXPECT_EQ(credentials_folder(std::nullopt, make_error("gone")).error().text, kNoLocalAppData);
}

// Puts LOCALAPPDATA and the current directory back as they were.
class CredentialsPath : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cwd_.ok()); }
  void TearDown() override {
    (void)os::set_env("LOCALAPPDATA", env_.kind == os::EnvKind::set ? std::optional(env_.value) : std::nullopt);
    (void)os::set_current_directory(*cwd_);
  }
  // TearDown runs before members are destroyed, so the process has already left this directory
  // when dir_ goes away.
  test_support::TempDir dir_;

 private:
  // Both values are read while the fixture is constructed, before a test body can change them.
  os::EnvValue env_ = os::get_env("LOCALAPPDATA");
  Result<std::string> cwd_ = os::current_directory();
};

TEST_F(CredentialsPath, CreatesTheFolderUnderLocalAppData) {
  // The test does not create "deep", so credentials_path has to make two levels of folders.
  const std::string app_data = os::path_join(dir_.path(), "deep");
  ASSERT_TRUE(os::set_env("LOCALAPPDATA", app_data).ok());
  Result<std::string> path = credentials_path();
  ASSERT_TRUE(path.ok()) << path.error().text;
  EXPECT_EQ(*path, os::path_join(os::path_join(app_data, "Quorlin"), "calendar-credentials.dpapi"));
  EXPECT_TRUE(os::file_info(os::path_join(app_data, "Quorlin"))->is_directory);
}

#ifndef _WIN32
// Before, a value that is not valid Unicode made every save and load fail.
TEST_F(CredentialsPath, LocalAppDataThatIsNotUnicodeCountsAsUnset) {
  ASSERT_TRUE(os::set_env("LOCALAPPDATA", "\xFF").ok());
  ASSERT_TRUE(os::set_current_directory(dir_.path()).ok());
  Result<std::string> path = credentials_path();
  ASSERT_TRUE(path.ok()) << path.error().text;
  // The expected path uses the directory as the system reports it, since that spelling can differ
  // from dir_.path(), for example behind a symbolic link.
  EXPECT_EQ(*path, os::path_join(os::path_join(*os::current_directory(), "Quorlin"), "calendar-credentials.dpapi"));
}
#endif

TEST_F(CredentialsPath, WithoutLocalAppDataUsesQuorlinUnderTheCurrentDirectory) {
  ASSERT_TRUE(os::set_env("LOCALAPPDATA", std::nullopt).ok());
  ASSERT_TRUE(os::set_current_directory(dir_.path()).ok());
  Result<std::string> path = credentials_path();
  ASSERT_TRUE(path.ok()) << path.error().text;
  EXPECT_EQ(*path, os::path_join(os::path_join(*os::current_directory(), "Quorlin"), "calendar-credentials.dpapi"));
  EXPECT_TRUE(os::file_info(os::path_join(dir_.path(), "Quorlin"))->is_directory);
}

TEST_F(CredentialsPath, AFolderThatCannotBeCreatedIsAnError) {
  // A regular file takes the place of the LOCALAPPDATA folder, so no folder can be created beneath
  // it.
  ASSERT_TRUE(os::write_file(dir_.file("file"), "x", false).ok());
  ASSERT_TRUE(os::set_env("LOCALAPPDATA", dir_.file("file")).ok());
  EXPECT_FALSE(credentials_path().ok());
}

}  // namespace
}  // namespace velmot::calendar::feed
