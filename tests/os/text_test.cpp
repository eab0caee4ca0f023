/*
 * Checks conversion between UTF-8 and UTF-16, stepping through UTF-8, and trimming. Broken input
 * never makes a conversion fail: each broken part becomes U+FFFD. The validity checks and the
 * stepping function are what tell such damage from a U+FFFD that was really in the text.
 */
#include "os/text.h"

#include <gtest/gtest.h>

namespace velmot::os {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u16string want;
};

// U+FFFD count follows the "maximal subpart" practice: one replacement per broken sequence.
const Utf8Case kUtf8Cases[] = {
    {"Ascii", "abc", u"abc"},
    {"TwoByteEAcute", "\xC3\xA9", u"\u00E9"},
    {"ThreeByteEuro", "\xE2\x82\xAC", u"\u20AC"},
    {"FourByteGClefIsSurrogatePair", "\xF0\x9D\x84\x9E", u"\xD834\xDD1E"},
    {"OverlongSlashTwoBytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"OverlongNulThreeBytes", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"EncodedSurrogateD800", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"PastU10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"TruncatedThreeByteAtEnd", "a\xE2\x82", u"a\uFFFD"},
    {"TruncatedThenAscii", "\xE2\x82z", u"\uFFFDz"},
    {"LoneContinuation", "\x80x", u"\uFFFDx"},
    {"InvalidLeadFF", "\xFF", u"\uFFFD"},
};

class Utf8ToUtf16 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToUtf16, Converts) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(utf8_to_utf16(c.bytes), c.want);
  // Valid text survives the way to UTF-16 and back unchanged. A broken sequence returns as EF BF
  // BD, which differs from the bytes that went in, so the round trip must agree with the validity
  // check.
  EXPECT_EQ(is_valid_utf8(c.bytes), utf16_to_utf8(c.want) == c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Text, Utf8ToUtf16, testing::ValuesIn(kUtf8Cases),
                         [](const testing::TestParamInfo<Utf8Case>& i) { return std::string(i.param.name); });

TEST(StepValidUtf8, StepsLikeDecodingAndTellsAWrittenReplacementFromABrokenSequence) {
  struct Case {
    std::string bytes;
    bool valid;
    // Position after one step from 0. E2 82 is the start of a three-byte sequence cut short, so
    // both bytes go in one step; C0 can start no sequence and is passed alone.
    std::size_t end;
  };
  for (const Case& c : {Case{"\xC3\xA9x", true, 2}, Case{"\xEF\xBF\xBDx", true, 3}, Case{"\xC0\xAFx", false, 1},
                        Case{"\xE2\x82z", false, 2}, Case{"a", true, 1}}) {
    std::size_t pos = 0;
    EXPECT_EQ(step_valid_utf8(c.bytes, pos), c.valid) << c.bytes;
    EXPECT_EQ(pos, c.end) << c.bytes;
  }
}

TEST(Utf16ToUtf8, PairsJoinAndLoneSurrogatesBecomeReplacement) {
  EXPECT_EQ(utf16_to_utf8(u"\xD834\xDD1E"), "\xF0\x9D\x84\x9E");
  // The text is joined from two parts because "b" is a hex digit: written directly after \xD800 it
  // would become part of the escape. The expected text is split for the same reason.
  EXPECT_EQ(utf16_to_utf8(std::u16string(u"a\xD800") + u"b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(utf16_to_utf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
  // A high surrogate followed by another high surrogate, then the low one: only the last two pair.
  EXPECT_EQ(utf16_to_utf8(u"\xD800\xD834\xDD1E"), "\xEF\xBF\xBD\xF0\x9D\x84\x9E");
  EXPECT_FALSE(is_valid_utf16(u"\xDC00"));
  EXPECT_TRUE(is_valid_utf16(u"\xD834\xDD1E"));
}

TEST(TrimWhiteSpace, RemovesEveryUnicodeWhiteSpaceAtBothEnds) {
  // Most of these take two or three bytes in UTF-8, so trimming has to compare whole characters.
  // U+2000 to U+200A is represented by its two ends.
  const std::string all_white =
      "\t\n\v\f\r \xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9"
      "\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80";
  // The space between "a" and "b" must stay.
  EXPECT_EQ(trim_white_space(all_white + "a b" + all_white), "a b");
  EXPECT_EQ(trim_white_space(all_white), "");
  // U+200B ZERO WIDTH SPACE and U+FEFF are not White_Space.
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"
                             "x\xEF\xBB\xBF"),
            "\xE2\x80\x8B"
            "x\xEF\xBB\xBF");
  // An invalid trailing byte is not white space and stays.
  EXPECT_EQ(trim_white_space(" x\xE2\x80"), "x\xE2\x80");
}

}  // namespace
}  // namespace velmot::os
