/*
 * Runs parse_feed_url over a table of links and checks either the host and target it returns or
 * the exact sentence it refuses with. The ok and refused helpers fill the rows of kCases, and the
 * parameterized test turns each row into a test of its own. An empty want_error is what sends a
 * row down the accepting branch. Failure messages name the row and leave out the link, so a new
 * check should not stream the input or the target.
 */
#include "calendar/feed/feed_url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velmot::calendar::feed {
namespace {

// These sentences are compared in full with the parser's error text, so a change of wording there
// has to be made here too.
constexpr const char* kTooLong = "Calendar feed URL is too long.";
constexpr const char* kMustStart = "Calendar feed URL must start with https://.";
constexpr const char* kInvalidCharacters = "Calendar feed URL is empty or contains invalid characters.";
constexpr const char* kFragment = "Calendar feed URLs must not contain a fragment.";
constexpr const char* kInvalidHost = "Calendar feed URL has an invalid host.";
constexpr const char* kInvalidPort = "Calendar feed URL has an invalid port.";
// Expected for more than a wrong port: an empty host before :443 and a host of 254 characters get
// this sentence as well, not kInvalidHost.
constexpr const char* kPort443 = "Calendar feed URL must use a valid host on HTTPS port 443.";
constexpr const char* kUnsupported = "Only standard HTTPS calendar feed URLs are supported.";
// Expected only for a backslash after the host, in path or query; one inside the host gives
// kInvalidHost.
constexpr const char* kBackslash = "Calendar feed URL must not contain backslashes.";

struct UrlCase {
  const char* name;
  std::string input;
  std::string want_host;  // with want_target, when the link is accepted
  std::string want_target;
  std::string want_error;  // the sentence, when it is refused
};

// A failing case is named, never shown: its input is a link.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

// Leaves want_error empty, which marks the row as accepted. The host is given in lower case, the
// target with its case and escapes untouched.
UrlCase ok(const char* name, std::string input, std::string host, std::string target) {
  return {name, std::move(input), std::move(host), std::move(target), {}};
}
// The sentence must not be empty, or the test would treat the row as an accepted link. Host and
// target stay empty because the refusing branch doesn't read them.
UrlCase refused(const char* name, std::string input, std::string sentence) {
  return {name, std::move(input), {}, {}, std::move(sentence)};
}

// A link of exactly `bytes` bytes: the path is padded with 'a'.
std::string link_of_length(std::size_t bytes) {
  const std::string head = "https://example.com/";
  return head + std::string(bytes - head.size(), 'a');
}

const std::string kLabel63(63, 'a');
// 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 characters. The last label is kept short so that Host254 can
// add a "d" and break the total length alone, with each label still within 63.
const std::string kHost253 =
    std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(61, 'd');

const UrlCase kCases[] = {
    ok("SpacesUpperSchemeMixedHost", " \t HTTPS://Calendar.Example.COM/Cal/Feed.ics?Token=AbC \n",
       "calendar.example.com", "/Cal/Feed.ics?Token=AbC"),
    ok("UnicodeWhiteSpaceTrimmed", "\xC2\xA0https://a.example/x\xE3\x80\x80", "a.example", "/x"),
    ok("MixedCaseScheme", "hTtPs://example.com/a", "example.com", "/a"),
    ok("NothingAfterHost", "https://example.com", "example.com", "/"),
    ok("QueryRightAfterHost", "https://example.com?cal=1&k=Z", "example.com", "/?cal=1&k=Z"),
    ok("PathKeptAsWritten", "https://example.com/A%20b/%C3%BC/\xC3\xBC.ics", "example.com",
       "/A%20b/%C3%BC/\xC3\xBC.ics"),
    ok("Port443", "https://example.com:443/a", "example.com", "/a"),
    ok("Port0443", "https://example.com:0443/a", "example.com", "/a"),
    ok("DottedIpv4", "https://192.168.0.1/x", "192.168.0.1", "/x"),
    ok("Label63", "https://" + kLabel63 + ".example/", kLabel63 + ".example", "/"),
    ok("Host253", "https://" + kHost253 + "/", kHost253, "/"),
    ok("Exactly8192Bytes", link_of_length(8192), "example.com", link_of_length(8192).substr(19)),
    ok("Exactly8192BytesAfterTrimming", "   " + link_of_length(8192) + "   ", "example.com",
       link_of_length(8192).substr(19)),
    refused("Bytes8193", link_of_length(8193), kTooLong),
    refused("Empty", "", kMustStart),
    refused("OnlySpaces", "   ", kMustStart),
    refused("PlainHttp", "http://example.com/a", kMustStart),
    refused("ShorterThanScheme", "https:/", kMustStart),
    refused("SchemeOnly", "https://", kInvalidCharacters),
    refused("SpaceInPath", "https://example.com/a b", kInvalidCharacters),
    refused("SpaceBeforeFragment", "https://example.com/a b#x", kInvalidCharacters),
    refused("DeleteCharacter", "https://example.com/a\x7F", kInvalidCharacters),
    refused("C1Control", "https://example.com/a\xC2\x80", kInvalidCharacters),
    refused("NoBreakSpaceInside", "https://example.com/a\xC2\xA0z", kInvalidCharacters),
    refused("NotUtf8", "https://example.com/a\xFF", kInvalidCharacters),
    refused("Fragment", "https://example.com/a#x", kFragment),
    refused("FragmentAlone", "https://#", kFragment),
    refused("EmptyAuthority", "https:///a", kInvalidHost),
    refused("UserInfo", "https://user:pw@example.com/a", kInvalidHost),
    refused("Port8443", "https://example.com:8443/a", kPort443),
    refused("Port0", "https://example.com:0/a", kPort443),
    refused("ColonWithoutDigits", "https://example.com:/a", kInvalidPort),
    refused("Port65536", "https://example.com:65536/a", kInvalidPort),
    refused("PortPastAnyWidth", "https://example.com:184467440737095516160443/a", kInvalidPort),
    refused("PortInLetters", "https://example.com:https/a", kUnsupported),
    refused("BracketedIpv6", "https://[::1]/a", kUnsupported),
    refused("EmptyHostBeforePort443", "https://:443/a", kPort443),
    refused("Host254", "https://" + kHost253 + "d/", kPort443),
    refused("Label64", "https://" + kLabel63 + "a.example/", kInvalidHost),
    refused("TrailingDot", "https://example.com./a", kInvalidHost),
    refused("EmptyLabel", "https://a..example/a", kInvalidHost),
    refused("LabelStartsWithHyphen", "https://-cal.example/a", kInvalidHost),
    refused("LabelEndsWithHyphen", "https://cal-.example/a", kInvalidHost),
    refused("Underscore", "https://my_cal.example/a", kInvalidHost),
    refused("NonAsciiHost",
            "https://b\xC3\xBC"
            "cher.example/a",
            kInvalidHost),
    refused("BackslashInHost", "https://exa\\mple.com/a", kInvalidHost),
    refused("BackslashInPath", "https://example.com/a\\b", kBackslash),
    refused("BackslashInQuery", "https://example.com?a\\b", kBackslash),
};

class ParseFeedUrl : public testing::TestWithParam<UrlCase> {};

// The cases hold no real secrets, yet the outcome is compared without echoing the link.
TEST_P(ParseFeedUrl, AcceptsOrRefusesWithItsSentence) {
  const UrlCase& c = GetParam();
  Result<HttpsEndpoint> got = parse_feed_url(c.input);
  if (c.want_error.empty()) {
    // Has to be an ASSERT: the lines below read the value, which a refused link doesn't have.
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got->host, c.want_host);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both targets on a mismatch, and
    // with them the token a link may carry.
    EXPECT_TRUE(got->path_and_query == c.want_target) << "target differs";
  } else {
    ASSERT_FALSE(got.ok()) << "accepted";
    EXPECT_EQ(got.error().text, c.want_error);
  }
}

// The row's name becomes the end of the test's name, as in
// Calendar/ParseFeedUrl.AcceptsOrRefusesWithItsSentence/Port443, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Calendar, ParseFeedUrl, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<UrlCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velmot::calendar::feed
