/*
 * Checks how times, progress, titles and sources become the texts and widths the panel draws,
 * mostly as pairs of input and expected result. A date is formatted as one text and then split at
 * the blank by date_part and time_part, so its fallback must have the same two parts. Progress
 * also takes two steps: a percentage first, then the filled width of a bar. The functions are
 * called directly and the tests share no state.
 */
#include "ui/panel_text.h"

#include <gtest/gtest.h>

#include "ui/local_date_time.h"

namespace velmot::ui {
namespace {

TEST(FormatClock, HoursAreNotWrappedAtADay) {
  EXPECT_EQ(format_clock(0), "00:00:00");
  // One hour, two minutes and 3.999 seconds: the milliseconds are cut off, not rounded.
  EXPECT_EQ(format_clock(3723999), "01:02:03");
  EXPECT_EQ(format_clock(100 * 3600000ull), "100:00:00");
  EXPECT_EQ(format_clock(UINT64_MAX), "5124095576030:25:51");
}

TEST(FormatDateTime, DayFirstAndTheFallbackSplitIntoDateAndTime) {
  const std::string text = format_date_time(os::LocalDateTime{2026, 3, 9, 7, 5, 59});
  EXPECT_EQ(text, "09/03 07:05");
  EXPECT_EQ(date_part(text), "09/03");
  EXPECT_EQ(time_part(text), "07:05");
  const std::string none = format_date_time(std::nullopt);
  EXPECT_EQ(none, "--/-- --:--");
  EXPECT_EQ(date_part(none), "--/--");
  EXPECT_EQ(time_part(none), "--:--");
  // Empty or blank text gives the fallback, while a single word is returned by both functions.
  EXPECT_EQ(date_part(""), "--/--");
  EXPECT_EQ(time_part("   "), "--:--");
  EXPECT_EQ(date_part("one"), "one");
  EXPECT_EQ(time_part("one"), "one");
}

// ctest runs this program with TZ=Europe/Berlin, which Wine takes as the computer's zone too.
TEST(FormatLocalDateTime, EachDateWithTheRulesInForceThenAndTheFallback) {
  // Both give 10:00, from 9 + 1 and 8 + 2 hours, so an offset taken from the day of the run would
  // fail one of them.
  EXPECT_EQ(format_local_date_time(1800003600000), "15/01 10:00");  // 2027-01-15 09:00 UTC, winter
  EXPECT_EQ(format_local_date_time(1806566400000), "01/04 10:00");  // 2027-04-01 08:00 UTC, summer
  EXPECT_EQ(format_local_date_time(UINT64_MAX), "--/-- --:--");
}

TEST(ProgressPercent, LimitsAndTheFillWidth) {
  struct Case {
    std::uint64_t position, total;
    unsigned percent;
    int width;
  };
  // A total of zero gives 0 instead of a division by zero, and positions past the end stop at 100.
  // Widths are cut to whole pixels: 99 % of 112 is 110.88, drawn as 110.
  const Case cases[] = {
      {5, 0, 0, 0},
      {0, 10, 0, 0},
      {1, 2, 50, 56},
      {99, 100, 99, 110},
      {300, 100, 100, 112},
      {UINT64_MAX, 2, 100, 112},
      {UINT64_MAX / 2, UINT64_MAX, 1, 1},  // the product saturates first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progress_percent(c.position, c.total), c.percent) << c.position << " of " << c.total;
    EXPECT_EQ(progress_fill_width(c.percent, 112), c.width);
  }
  EXPECT_EQ(progress_fill_width(50, 168), 84);  // the bar at 150 %
  // The width has its own limit, so a percentage above 100 cannot overfill the bar.
  EXPECT_EQ(progress_fill_width(250, 168), 168);
}

TEST(BookCardTitle, OnlyAnAudioFilesExtensionIsDropped) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // A path is reduced to its last part and the extension's case does not matter. A name that is
  // nothing but an extension stays, as the card would otherwise have no title.
  const Case cases[] = {
      {"The Long Road.mp3", "The Long Road"},
      {"C:\\Books\\Road\\Part 2.m4b", "Part 2"},
      {"Vol. 2.M4B", "Vol. 2"},
      // A dot that belongs to the title stays, and so does an extension of another kind.
      {"Mr. Mercedes", "Mr. Mercedes"},
      {"Vol. 2", "Vol. 2"},
      {"Dr. No.pdf", "Dr. No.pdf"},
      {"Book.tar.gz", "Book.tar.gz"},
      {".mp3", ".mp3"},
      {"..", ".."},
      {"Plain title", "Plain title"},
      {"Ends in dot.", "Ends in dot."},
  };
  for (const Case& c : cases) EXPECT_EQ(book_card_title(c.stored), c.shown) << c.stored;
}

TEST(SourceTag, Capitals) {
  EXPECT_EQ(source_tag(storage::CalendarSource::outlook), "OUTLOOK");
  EXPECT_EQ(source_tag(storage::CalendarSource::google), "GOOGLE");
  EXPECT_EQ(source_tag(storage::CalendarSource::local), "LOCAL");
}

TEST(DrawnUnits, ControlCharactersBecomeBlanksAndTheCutCountsUtf16Units) {
  // The literals are split because a hex escape takes in every hex digit that follows, so "\x7Fd"
  // would be one escape. The two bytes C2 85 are a single control character, U+0085, and give one
  // blank.
  EXPECT_EQ(drawn_units("a\tb\nc\x7F"
                        "d\xC2\x85"
                        "e",
                        20),
            u"a b c d e");
  EXPECT_EQ(drawn_units("\xF0\x9F\x8E\xAC"
                        "abc",
                        4),
            u"\U0001F3ACab");  // the clapper takes two units
  EXPECT_EQ(drawn_units("abc", 0), u"");
  // The byte FF never occurs in valid UTF-8, so it is replaced and the text before it kept.
  EXPECT_EQ(drawn_units("a\xFF", 5), u"a\uFFFD");
}

}  // namespace
}  // namespace velmot::ui
