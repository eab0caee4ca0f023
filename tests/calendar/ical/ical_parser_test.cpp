/*
 * Runs short iCalendar texts through parse_ical and compares the resulting tree of components,
 * properties and parameters with what the text holds, then hands properties of such trees to
 * unescape_text, date_value_of and date_list_of. Two outcomes of bad input are kept apart: a
 * broken BEGIN/END structure or bytes that are not text fail the whole parse with a message that
 * ends in the line number, while a single unreadable content line is dropped and counted in
 * skipped_lines. Line numbers count physical lines from 1, and a folded line has the number of its
 * first piece.
 */
#include "calendar/ical/ical_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "calendar/ical/ical_date.h"

namespace velmot::calendar::ical {
namespace {

TEST(IcalParser, UnfoldsAndNestsComponents) {
  // The endings are mixed, \r\n on some lines and a bare \n on others, because both must be
  // accepted within one feed.
  const std::string text =
      "BEGIN:VCALENDAR\r\n"
      "X-WR-TIMEZONE:Europe/Berlin\r\n"
      "BEGIN:VEVENT\r\n"
      "summary;LANGUAGE=de:Team\r\n"
      "  meeting\r\n"
      "\tand lunch\r\n"
      "DTSTART;TZID=\"W. Europe Standard Time\":20240301T090000\n"
      "ATTENDEE;MEMBER=\"mailto:a@x\",\"mailto:b@x\";CN=Bo:mailto:c@x\n"
      "BEGIN:VALARM\n"
      "ACTION:DISPLAY\n"
      "END:VALARM\n"
      "END:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  Result<IcalDocument> doc = parse_ical(text);
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  ASSERT_EQ(doc->components.size(), 1u);
  const IcalComponent& cal = doc->components[0];
  EXPECT_EQ(cal.name, "VCALENDAR");
  ASSERT_NE(cal.property("X-WR-TIMEZONE"), nullptr);
  ASSERT_EQ(cal.components.size(), 1u);
  const IcalComponent& event = cal.components[0];
  EXPECT_EQ(event.name, "VEVENT");
  EXPECT_EQ(event.line, 3);
  const IcalProperty* summary = event.property("SUMMARY");
  ASSERT_NE(summary, nullptr);
  // Unfolding drops the line break and a single blank or tab. The pieces give "Team" + " meeting"
  // + "and lunch": the second blank before "meeting" is text and stays, while the tab leaves no
  // space behind.
  EXPECT_EQ(summary->value, "Team meetingand lunch");
  EXPECT_EQ(summary->line, 4);
  EXPECT_EQ(summary->parameter("LANGUAGE"), "de");
  // CN stands on ATTENDEE, not here. An absent parameter is nullopt, which keeps it apart from one
  // that is present but empty.
  EXPECT_EQ(summary->parameter("CN"), std::nullopt);
  const IcalProperty* start = event.property("DTSTART");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->parameter("TZID"), "W. Europe Standard Time");
  EXPECT_EQ(start->line, 7);
  const IcalProperty* attendee = event.property("ATTENDEE");
  ASSERT_NE(attendee, nullptr);
  ASSERT_EQ(attendee->parameters.size(), 2u);
  EXPECT_EQ(attendee->parameters.begin()->name, "MEMBER");
  // The comma between the two quoted strings separates values of one parameter. The colons inside
  // the quotes do not end the parameter part, so the property's value starts after CN=Bo.
  EXPECT_EQ(attendee->parameters.begin()->values.to_vector(),
            (std::vector<std::string_view>{"mailto:a@x", "mailto:b@x"}));
  EXPECT_EQ(attendee->parameter("CN"), "Bo");
  EXPECT_EQ(attendee->value, "mailto:c@x");
  // VALARM hangs below the event, which is why cal.components above holds a single entry.
  ASSERT_EQ(event.components.size(), 1u);
  EXPECT_EQ(event.components[0].name, "VALARM");
}

TEST(IcalParser, ValueKeepsColonsAndSemicolonsAfterTheFirstColon) {
  // No line break follows END:VCALENDAR, so the last line must also be taken at the end of the
  // text.
  Result<IcalDocument> doc =
      parse_ical("BEGIN:VCALENDAR\nBEGIN:VEVENT\nDESCRIPTION:a;b:c\\,d\nEND:VEVENT\nEND:VCALENDAR");
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  const IcalProperty* d = doc->components[0].components[0].property("DESCRIPTION");
  ASSERT_NE(d, nullptr);
  // The parser leaves escapes as they are; a caller that wants plain text passes the value to
  // unescape_text itself.
  EXPECT_EQ(d->value, "a;b:c\\,d");
  EXPECT_EQ(unescape_text(d->value), "a;b:c,d");
  EXPECT_EQ(unescape_text("x\\ny\\Nz\\\\\\;\\q"), "x\ny\nz\\;\\q");
}

// Parameters are read from the line's text when asked: quoted values keep their delimiters,
// and empty values count.
TEST(IcalParser, ParametersAreReadFromTheLine) {
  Result<IcalDocument> doc =
      parse_ical("BEGIN:VCALENDAR\nx-a;p=\"a;b,c:d\",e;Q=;r=\"\":v:w\nX-B:plain\nEND:VCALENDAR\n");
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  const IcalProperty& a = doc->components[0].properties[0];
  // Collected as plain pairs, so that order, names and values are compared in one step.
  std::vector<std::pair<std::string_view, std::vector<std::string_view>>> read;
  for (const IcalParameter& p : a.parameters) read.emplace_back(p.name, p.values.to_vector());
  // Names come back in upper case. The quotes around "a;b,c:d" protect its delimiters, so P has
  // two values and not three, and both Q= and r="" yield one empty value.
  EXPECT_EQ(read, (decltype(read){{"P", {"a;b,c:d", "e"}}, {"Q", {""}}, {"R", {""}}}));
  EXPECT_EQ(a.value, "v:w");
  EXPECT_EQ(a.parameter("R"), "");
  const IcalProperty& b = doc->components[0].properties[1];
  EXPECT_TRUE(b.parameters.empty());
  EXPECT_EQ(b.parameters.size(), 0u);
  // Nullopt here against "" for R above: the caller can tell a missing parameter from an empty
  // one.
  EXPECT_EQ(b.parameter("P"), std::nullopt);
}

// One feed that must be refused. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits; the text is read as a C string, so a zero byte would cut it
// short.
struct BadFeed {
  const char* name;
  const char* text;
  // The whole message, compared exactly, with the line number at its end.
  const char* error;
};

const BadFeed kBadFeeds[] = {
    {"Empty", "", "no BEGIN:VCALENDAR found (line 1)"},
    {"NotCalendar", "hello world\n", "no BEGIN:VCALENDAR found (line 1)"},
    {"OutsideComponent", "VERSION:2.0\nBEGIN:VCALENDAR\nEND:VCALENDAR\n",
     "content line outside of a component (line 1)"},
    {"OtherRoot", "BEGIN:VEVENT\nEND:VEVENT\n", "expected BEGIN:VCALENDAR (line 1)"},
    {"Unclosed", "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:1\nEND:VCALENDAR\n",
     "END:VCALENDAR does not close BEGIN:VEVENT (line 4)"},
    {"MissingEnd", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n", "BEGIN:VEVENT without END (line 2)"},
    {"StrayEnd", "BEGIN:VCALENDAR\nEND:VCALENDAR\nEND:VEVENT\n", "END:VEVENT without BEGIN (line 3)"},
    {"ComponentAfterTheCalendar", "BEGIN:VCALENDAR\nEND:VCALENDAR\nBEGIN:VEVENT\nEND:VEVENT\n",
     "expected BEGIN:VCALENDAR (line 3)"},
    {"BeginWithoutName", "BEGIN:VCALENDAR\nBEGIN:\nEND:VCALENDAR\n", "BEGIN without a valid component name (line 2)"},
    // A compressed body served as the calendar; a line read that is not UTF-8.
    {"Compressed", "\x1f\x8b\x08\x08;\x03\x02\n\xa5\xc1\x9e\n", "no BEGIN:VCALENDAR found (line 2)"},
    {"NotUtf8", "BEGIN:VCALENDAR\nSUMMARY:caf\xe9\nEND:VCALENDAR\n", "bytes that are not text (line 2)"},
    {"Surrogate", "BEGIN:VCALENDAR\nSUMMARY:\xed\xa0\x80\nEND:VCALENDAR\n", "bytes that are not text (line 2)"},
    {"Overlong", "BEGIN:VCALENDAR\nSUMMARY:\xc0\xaf\nEND:VCALENDAR\n", "bytes that are not text (line 2)"},
    // A BEGIN that cannot be read is absent, so its END closes nothing.
    {"UnreadableBegin", "BEGIN:VCALENDAR\nBEGIN;X=\"a:VEVENT\nEND:VEVENT\nEND:VCALENDAR\n",
     "END:VEVENT does not close BEGIN:VCALENDAR (line 3)"},
};

class IcalParserErrors : public testing::TestWithParam<BadFeed> {};

TEST_P(IcalParserErrors, DescribeTheProblemWithItsLine) {
  Result<IcalDocument> doc = parse_ical(GetParam().text);
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().text, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Calendar, IcalParserErrors, testing::ValuesIn(kBadFeeds),
                         [](const testing::TestParamInfo<BadFeed>& i) { return std::string(i.param.name); });

// A content line that cannot be read counts as absent: the lines around it are read as ever,
// and the document counts it.
TEST(IcalParser, SkipsLinesThatCannotBeRead) {
  struct Case {
    const char* name;
    const char* line;
  };
  const Case cases[] = {
      {"BlankInName", "DT START:1"},
      {"EmptyName", ":x"},
      {"UnterminatedQuote", "DTSTART;TZID=\"Europe/Berlin:20240101"},
      {"QuoteInsideValue", "DTSTART;TZID=Europe/\"Berlin\":20240101"},
      {"ParameterWithoutValue", "DTSTART;VALUE:20240101"},
      {"NoColon", "a folded line that lost its blank"},
      {"FoldedPieceWithoutColon", "SUMMARY;LANGUAGE=\"de\r\n  und\r\n weiter"},
      {"ControlCharacterInAName", "SUM\x01MARY:x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:1\r\n") + c.line +
                             "\r\nSUMMARY:Kept\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    Result<IcalDocument> doc = parse_ical(text);
    ASSERT_TRUE(doc.ok()) << doc.error().text;
    // Counts unfolded lines: FoldedPieceWithoutColon covers three physical lines and still adds 1.
    EXPECT_EQ(doc->skipped_lines, 1u);
    const IcalComponent& event = doc->components[0].components[0];
    ASSERT_EQ(event.properties.size(), 2u);
    EXPECT_EQ(event.properties[0].value, "1");
    EXPECT_EQ(event.properties[1].value, "Kept");
    EXPECT_EQ(event.properties[1].line, 5 + static_cast<int>(std::string(c.line).find('\n') != std::string::npos) * 2);
  }
  // A continuation before any line starts an unreadable line of its own; a control character in
  // a value that can be read is left to the value's reader, as ever.
  Result<IcalDocument> doc = parse_ical(
      " stray\n continued\nBEGIN:VCALENDAR\nX-A:a\x0b"
      "b\nEND:VCALENDAR\n");
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  // " continued" is folded into " stray", so the two physical lines count once.
  EXPECT_EQ(doc->skipped_lines, 1u);
  // The literal is split before the b because \x takes in every hex digit that follows it; "\x0bb"
  // would be read as a single escape.
  EXPECT_EQ(doc->components[0].properties[0].value,
            "a\x0b"
            "b");
}

TEST(IcalParser, NestingIsBounded) {
  std::string text = "BEGIN:VCALENDAR\n";
  // None of these is closed, so the depth check has to stop the parse before the missing ENDs are
  // noticed.
  for (int i = 0; i < 40; ++i) text += "BEGIN:X-A\n";
  Result<IcalDocument> doc = parse_ical(text);
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().text, "components nested too deeply (line 33)");
}

TEST(IcalParser, ComponentNamesAreCaseInsensitive) {
  // The blank after "vevent" and the tab after "VEVENT" are not part of the name; if they were,
  // the END would not match its BEGIN.
  Result<IcalDocument> doc = parse_ical("begin:vcalendar\nBEGIN:vevent \nend:VEVENT\t\nEnd:VCalendar\n");
  ASSERT_TRUE(doc.ok()) << doc.error().text;
  EXPECT_EQ(doc->components[0].components[0].name, "VEVENT");
}

// A property line and the date expected from it; want is left empty and is not compared when ok is
// false.
struct DateCase {
  const char* line;
  bool ok;
  DateValue want;
};

TEST(IcalDate, ReadsEveryKind) {
  // The form of the value decides the kind: eight digits are a date even without VALUE=DATE, and a
  // final Z means UTC even next to a TZID. Refused are a time under VALUE=DATE, 29 February in
  // 2023, hour 25, a time without seconds, text after the Z, and dashes.
  const DateCase cases[] = {
      {"DTSTART;VALUE=DATE:20240229", true, {DateValue::Kind::date, {{2024, 2, 29}, 0, 0, 0}, ""}},
      {"DTSTART:20240301", true, {DateValue::Kind::date, {{2024, 3, 1}, 0, 0, 0}, ""}},
      {"DTSTART:20240301T093015Z", true, {DateValue::Kind::utc, {{2024, 3, 1}, 9, 30, 15}, ""}},
      {"DTSTART;TZID=Europe/Paris:20240301T093015Z", true, {DateValue::Kind::utc, {{2024, 3, 1}, 9, 30, 15}, ""}},
      {"DTSTART;TZID=Europe/Paris:20240301T093015",
       true,
       {DateValue::Kind::zoned, {{2024, 3, 1}, 9, 30, 15}, "Europe/Paris"}},
      {"DTSTART:20240301T093015", true, {DateValue::Kind::floating, {{2024, 3, 1}, 9, 30, 15}, ""}},
      // TZID has a single value: Outlook leaves the commas of its own zone names unquoted.
      {"DTSTART;TZID=Canberra, Melbourne, Sydney:20240301T093015",
       true,
       {DateValue::Kind::zoned, {{2024, 3, 1}, 9, 30, 15}, "Canberra, Melbourne, Sydney"}},
      {"DTSTART;TZID=\"Canberra, Melbourne, Sydney\":20240301T093015",
       true,
       {DateValue::Kind::zoned, {{2024, 3, 1}, 9, 30, 15}, "Canberra, Melbourne, Sydney"}},
      {"DTSTART;VALUE=DATE:20240301T093015", false, {}},
      {"DTSTART:20230229", false, {}},
      {"DTSTART:20240301T250000", false, {}},
      {"DTSTART:20240301T0930", false, {}},
      {"DTSTART:20240301T093015ZZ", false, {}},
      {"DTSTART:2024-03-01", false, {}},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("BEGIN:VCALENDAR\n") + c.line + "\nEND:VCALENDAR\n";
    Result<IcalDocument> doc = parse_ical(text);
    // The parser does not look into dates, so the feed parses even for the bad ones; the refusal
    // has to come from date_value_of.
    ASSERT_TRUE(doc.ok());
    Result<DateValue> value = date_value_of(doc->components[0].properties[0]);
    ASSERT_EQ(value.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*value, c.want);
    }
  }
}

TEST(IcalDate, ListsAndPeriods) {
  Result<IcalDocument> doc = parse_ical(
      "BEGIN:VCALENDAR\n"
      "EXDATE;TZID=Europe/Berlin:20240301T090000,20240308T090000\n"
      "RDATE;VALUE=PERIOD:19960403T020000Z/19960403T040000Z,19960404T010000Z/PT3H\n"
      "RDATE;VALUE=DATE:20240301,20240302\n"
      "EXDATE:20240301T090000,bad\n"
      "END:VCALENDAR\n");
  ASSERT_TRUE(doc.ok());
  const auto& props = doc->components[0].properties;
  Result<std::vector<DateValue>> ex = date_list_of(props[0]);
  ASSERT_TRUE(ex.ok());
  ASSERT_EQ(ex->size(), 2u);
  // The TZID belongs to the line, so it applies to the second entry as much as to the first.
  EXPECT_EQ((*ex)[1], (DateValue{DateValue::Kind::zoned, {{2024, 3, 8}, 9, 0, 0}, "Europe/Berlin"}));
  Result<std::vector<DateValue>> periods = date_list_of(props[1]);
  ASSERT_TRUE(periods.ok());
  // Of a period just the start is kept: 19960404T010000Z/PT3H gives 01:00 UTC, whether an end or a
  // duration follows the slash.
  EXPECT_EQ((*periods)[1], (DateValue{DateValue::Kind::utc, {{1996, 4, 4}, 1, 0, 0}, ""}));
  Result<std::vector<DateValue>> dates = date_list_of(props[2]);
  ASSERT_TRUE(dates.ok());
  EXPECT_TRUE((*dates)[1].is_date());
  // One bad entry fails the whole list, although the date before it is readable.
  EXPECT_FALSE(date_list_of(props[3]).ok());
}

}  // namespace
}  // namespace velmot::calendar::ical
