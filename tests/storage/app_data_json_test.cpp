/*
 * Checks the JSON encoder and decoder of AppData against exact bytes, so field order, spacing and
 * escapes are part of what is pinned, not just the values. Two helpers unwrap the Result of a
 * conversion and report its error text, and full_record supplies one state in which nearly every
 * field differs from its default. The encoding tests compare that state with a hand-written
 * document and then decode the same text back. Bad input is handled by a table: each row is a
 * broken document with the expected message and a piece of text from which the expected byte
 * offset is computed.
 */
#include "storage/app_data_json.h"

#include <string>

#include <gtest/gtest.h>

namespace velmot::storage {
namespace {

// Adjacent raw literals join into one string with no line breaks, so the line ends here are not
// part of the document. Any change to a default value or to the field order shows up as a mismatch
// with this text.
constexpr std::string_view kDefaultDocument =
    R"({"schema_version":6,"updated_at_ms":0,"settings_updated_at_ms":0,"media":{},)"
    R"("calendar_events":{},"calendar_event_tombstones":{},"alarm_lead_minutes":5,)"
    R"("alarm_volume_percent":70,"alarm_snooze_short_minutes":5,"alarm_snooze_long_minutes":10})";

// The error text is streamed only when the expectation fails, so error() is not called on a good
// result. A failure yields an empty string instead of ending the test, and the caller's own
// comparison then runs and fails too.
std::string encode(const AppData& data) {
  Result<std::string> bytes = encode_app_data(data);
  EXPECT_TRUE(bytes.ok()) << bytes.error().text;
  return bytes.ok() ? *bytes : std::string();
}

// Falls back to a default AppData after reporting a failure. A caller that then looks up a record
// with at() throws, which gtest reports as a further failure of the same test.
AppData decode(std::string_view bytes) {
  Result<AppData> data = decode_app_data(bytes);
  EXPECT_TRUE(data.ok()) << data.error().text;
  return data.ok() ? *data : AppData{};
}

// Uses the upper limits of the integer types, such as 65535 for the episode and 255 for the
// volume, to show that nothing is narrowed or clamped on the way. The cover, book group, poster
// and snooze time stay unset so that the written form of an absent optional is covered as well.
AppData full_record() {
  AppData d;
  d.updated_at_ms = 1700000000123;
  d.settings_updated_at_ms = 18446744073709551615u;
  MediaProgress show;
  show.key = "show:the office:s02e05";
  show.title = "The \"Office\"\\ /é\b\f\n\r\t\x01\x1f";
  show.episode = EpisodeInfoSerde{"The Office", 2, 65535};
  show.file_path = "C:\\Videos\\x.mkv";
  show.position_ms = 1;
  show.duration_ms = 2;
  show.updated_at_ms = 3;
  d.media[show.key] = show;
  CalendarEvent ev;
  ev.id = "outlook:abc";
  ev.title = "Stand-up";
  ev.start_ms = 10;
  ev.end_ms = 20;
  ev.all_day = true;
  ev.alarm_at_ms = 5;
  // Differs from the "outlook:" prefix of the id on purpose of coverage: the source is written
  // from its own field and not derived from the id.
  ev.source = CalendarSource::google;
  ev.provider_event_id = "uid-1";
  ev.updated_at_ms = 7;
  ev.alarm_acknowledged = true;
  d.calendar_events[ev.id] = ev;
  d.calendar_event_tombstones["gone"] = 99;
  d.alarm_volume_percent = 255;
  return d;
}

TEST(EncodeAppData, DefaultIsThe239ByteDocument) {
  EXPECT_EQ(kDefaultDocument.size(), 239u);
  EXPECT_EQ(encode(AppData{}), kDefaultDocument);
}

TEST(EncodeAppData, WritesEveryFieldInOrderWithOnlyTheRequiredEscapes) {
  const std::string want =
      R"({"schema_version":6,"updated_at_ms":1700000000123,"settings_updated_at_ms":18446744073709551615,)"
      R"("media":{"show:the office:s02e05":{"key":"show:the office:s02e05",)"
      R"("title":"The \"Office\"\\ /é\b\f\n\r\t\u0001\u001f",)"
      R"("episode":{"series_title":"The Office","season":2,"episode":65535},)"
      R"("file_path":"C:\\Videos\\x.mkv","cover_path":null,"book_group":null,"poster_path":null,)"
      R"("position_ms":1,"duration_ms":2,"updated_at_ms":3}},)"
      R"("calendar_events":{"outlook:abc":{"id":"outlook:abc","title":"Stand-up","start_ms":10,)"
      R"("end_ms":20,"all_day":true,"alarm_at_ms":5,"source":"google","provider_event_id":"uid-1",)"
      R"("updated_at_ms":7,"alarm_acknowledged":true,"snooze_until_ms":null}},)"
      R"("calendar_event_tombstones":{"gone":99},"alarm_lead_minutes":5,"alarm_volume_percent":255,)"
      R"("alarm_snooze_short_minutes":5,"alarm_snooze_long_minutes":10})";
  EXPECT_EQ(encode(full_record()), want);
  // Decodes the hand-written text rather than the encoder's output, so a mistake made the same way
  // in both directions cannot cancel out.
  EXPECT_EQ(decode(want), full_record());
}

TEST(EncodeCalendarEvents, ArrayOfEventsInTheDocumentForm) {
  CalendarEvent second = full_record().calendar_events.at("outlook:abc");
  second.id = "b";
  // An unset optional is written as null and its field name stays, as the second object below
  // shows.
  second.alarm_at_ms.reset();
  second.provider_event_id.reset();
  Result<std::string> got = encode_calendar_events({full_record().calendar_events.at("outlook:abc"), second});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, R"([{"id":"outlook:abc","title":"Stand-up","start_ms":10,"end_ms":20,"all_day":true,"alarm_at_ms":5,)"
                  R"("source":"google","provider_event_id":"uid-1","updated_at_ms":7,"alarm_acknowledged":true,)"
                  R"("snooze_until_ms":null},)"
                  R"({"id":"b","title":"Stand-up","start_ms":10,"end_ms":20,"all_day":true,"alarm_at_ms":null,)"
                  R"("source":"google","provider_event_id":null,"updated_at_ms":7,"alarm_acknowledged":true,)"
                  R"("snooze_until_ms":null}])");
  // No events still give a complete array, not an empty text.
  EXPECT_EQ(*encode_calendar_events({}), "[]");
  // 0xC3 opens a two-byte UTF-8 sequence that the end of the string cuts off.
  second.title = "bad\xC3";
  EXPECT_FALSE(encode_calendar_events({second}).ok());
}

// A long list goes out in several pieces that together are its array; a text that is not UTF-8
// anywhere in it fails the list before any piece goes out.
TEST(EncodeCalendarEvents, WrittenInPiecesOrNotAtAll) {
  CalendarEvent event = full_record().calendar_events.at("outlook:abc");
  const std::string one = R"({"id":"outlook:abc","title":"Stand-up","start_ms":10,"end_ms":20,"all_day":true,)"
                          R"("alarm_at_ms":5,"source":"google","provider_event_id":"uid-1","updated_at_ms":7,)"
                          R"("alarm_acknowledged":true,"snooze_until_ms":null})";
  // Enough events to need more than one piece. The copies are equal, so the expected array can be
  // built by repeating one object with commas between.
  std::vector<CalendarEvent> events(1000, event);
  std::string want = "[" + one;
  for (std::size_t i = 1; i < events.size(); ++i) want += "," + one;
  want += "]";
  std::vector<std::string> pieces;
  // Each piece is copied into a string at once, because a string_view does not own the bytes it
  // points to.
  ASSERT_TRUE(write_calendar_events(events, [&](std::string_view piece) { pieces.emplace_back(piece); }).ok());
  EXPECT_GT(pieces.size(), 2u);
  std::string got;
  for (const std::string& piece : pieces) got += piece;
  EXPECT_EQ(got, want);

  // The bad text sits in the last event: a writer that checked each event just before sending it
  // would already have handed out pieces by then. The empty list below shows that the whole input
  // is checked first.
  events.back().provider_event_id = "uid\xFF";
  pieces.clear();
  EXPECT_FALSE(write_calendar_events(events, [&](std::string_view piece) { pieces.emplace_back(piece); }).ok());
  EXPECT_TRUE(pieces.empty());
}

TEST(EncodeAppData, RefusesTextThatIsNotUtf8) {
  AppData d;
  // The bad text is a map key here, so keys are held to the same rule as string values.
  d.calendar_event_tombstones["bad\xC3"] = 1;
  EXPECT_FALSE(encode_app_data(d).ok());
}

TEST(DecodeAppData, SmallestDocumentTakesEveryDefault) {
  // Holds neither settings nor calendar fields. The table of bad cases shows that schema_version
  // and media may not be left out in the same way.
  EXPECT_EQ(decode(R"({"schema_version":6,"updated_at_ms":0,"media":{}})"), AppData{});
}

TEST(DecodeAppData, MissingOptionalFieldsTakeTheirDefaults) {
  const AppData d =
      decode(R"({"schema_version":5,"updated_at_ms":9,"media":{"k":{"key":"k","title":"t","position_ms":1,)"
             R"("duration_ms":2,"updated_at_ms":3}},"calendar_events":{"e":{"id":"e","title":"x",)"
             R"("start_ms":1,"end_ms":2,"source":"local"}}})");
  const MediaProgress& m = d.media.at("k");
  EXPECT_FALSE(m.episode || m.file_path || m.cover_path || m.book_group || m.poster_path);
  const CalendarEvent& e = d.calendar_events.at("e");
  EXPECT_EQ(e.updated_at_ms, 0u);
  EXPECT_FALSE(e.all_day || e.alarm_acknowledged || e.alarm_at_ms || e.snooze_until_ms || e.provider_event_id);
  EXPECT_EQ(d.alarm_lead_minutes, 5u);
  EXPECT_EQ(d.alarm_volume_percent, 70u);
  EXPECT_EQ(d.alarm_snooze_short_minutes, 5u);
  EXPECT_EQ(d.alarm_snooze_long_minutes, 10u);
}

TEST(DecodeAppData, TakesAnyOrderUnknownFieldsNullsEscapesAndSurroundingSpace) {
  // An unknown field is skipped together with its nested value, and may hold numbers such as
  // -2.5e3 that the integer fields refuse. The media come before schema_version, so reading them
  // cannot depend on the version being known.
  const AppData d = decode(
      " \r\n\t{\"future\":[1,{\"a\":null},-2.5e3,\"x\"],\"media\":{\"k\":{\"extra\":{},\"updated_at_ms\":3,"
      "\"duration_ms\":2,\"position_ms\":1,\"title\":\"\\u00e9\\ud83d\\ude00\\/\",\"key\":\"k\","
      "\"episode\":{\"episode\":2,\"x\":true,\"season\":1,\"series_title\":\"S\"},\"file_path\":null}},"
      "\"updated_at_ms\":4,\"alarm_volume_percent\":0,\"schema_version\":7} \n");
  // A higher schema version is neither refused nor lowered to 6.
  EXPECT_EQ(d.schema_version, 7u);
  EXPECT_EQ(d.alarm_volume_percent, 0u);
  const MediaProgress& m = d.media.at("k");
  EXPECT_EQ(m.title, "\xC3\xA9\xF0\x9F\x98\x80/");
  EXPECT_EQ(m.episode, (EpisodeInfoSerde{"S", 1, 2}));
}

// One refused document. Giving the offset as a piece of text keeps a row valid when the text
// before it changes length.
struct BadCase {
  const char* name;
  std::string document;
  std::string problem;    // the error text without its offset
  std::string at;         // the offset is where this text first stands in the document ("" = its end)
  std::size_t shift = 0;  // ... plus this many bytes
};

// Puts 38 bytes before the inner text, so a field passed in begins at byte 38. The closing brace
// is added here, which is why rows must leave the outer object open.
std::string doc(std::string_view inner) {
  return R"({"schema_version":6,"updated_at_ms":0,)" + std::string(inner) + "}";
}
// The object is left open so that a row can append more fields to the item; that row must then
// close the item itself.
const std::string kItem = R"("k":{"key":"k","title":"t","position_ms":1,"duration_ms":2,"updated_at_ms":3)";
const std::string kSmallest = doc(R"("media":{})");

// Must stay below the strings it is built from, since globals of one file are initialised from top
// to bottom. In MediaNull the value follows the eight bytes of "media": and so is reported at byte
// 38 + 8 = 46. A missing field is reported at the opening brace of its object, an unterminated
// string at its opening quote. NullTitle also lacks position_ms, yet the wrong value is what gets
// reported. Number limits are tested one past the maximum, such as 65536 for the season, and
// TooDeep points at the 257th bracket.
const BadCase kBadCases[] = {
    {"Empty", "", "empty document", ""},
    {"OnlySpace", " \n", "empty document", ""},
    {"ByteOrderMark", "\xEF\xBB\xBF" + kSmallest, "byte-order mark", "\xEF"},
    {"TrailingText", kSmallest + " x", "unexpected text after the document", "x"},
    {"TwoDocuments", kSmallest + "{}", "unexpected text after the document", "}{", 1},
    {"NotAnObject", " []", "expected an object", "["},
    {"MissingMedia", doc(R"("alarm_lead_minutes":5)"), "missing field media in document", "{"},
    {"MissingSchemaVersion", R"({"updated_at_ms":0,"media":{}})", "missing field schema_version in document", "{"},
    {"MediaNull", doc(R"("media":null)"), "media: expected an object", "null"},
    {"CapitalSource",
     doc(R"("media":{},"calendar_events":{"e":{"id":"e","title":"t","start_ms":1,"end_ms":2,"source":"Outlook"}})"),
     "source: unknown calendar source", "\"Outlook"},
    {"VolumeTooLarge", doc(R"("media":{},"alarm_volume_percent":300)"), "alarm_volume_percent: number too large",
     "300"},
    {"SeasonTooLarge", doc(R"("media":{)" + kItem + R"(,"episode":{"series_title":"s","season":65536,"episode":1}}})"),
     "season: number too large", "65536"},
    {"U32Overflow", doc(R"("media":{},"alarm_lead_minutes":4294967296)"), "alarm_lead_minutes: number too large",
     "4294967296"},
    {"U64Overflow", doc(R"("media":{},"settings_updated_at_ms":18446744073709551616)"),
     "settings_updated_at_ms: number too large", "1844"},
    {"Negative", doc(R"("media":{},"alarm_lead_minutes":-5)"), "alarm_lead_minutes: negative number", "-5"},
    {"NegativeZero", doc(R"("media":{},"alarm_lead_minutes":-0)"), "alarm_lead_minutes: negative number", "-0"},
    {"Fractional", doc(R"("media":{},"alarm_lead_minutes":5.0)"), "alarm_lead_minutes: number is not an integer",
     "5.0"},
    {"Exponent", doc(R"("media":{},"alarm_lead_minutes":5e0)"), "alarm_lead_minutes: number is not an integer", "5e0"},
    {"LeadingZero", doc(R"("media":{},"alarm_lead_minutes":05)"), "expected ',' or '}'", "5}"},
    {"MissingPosition", doc(R"("media":{"k":{"key":"k","title":"t","duration_ms":2,"updated_at_ms":3}})"),
     "media: missing field position_ms in media item", "{\"key"},
    {"NullTitle", doc(R"("media":{"k":{"key":"k","title":null}})"), "title: expected a string", "null"},
    {"NullAllDay", doc(R"("media":{},"calendar_events":{"e":{"all_day":null}})"), "all_day: expected true or false",
     "null"},
    {"StringNumber", doc(R"("media":{},"updated_at_ms":"1")"), "updated_at_ms: expected an unsigned integer", "\"1\""},
    {"UnterminatedString", doc(R"("media":{"k)"), "media: unterminated string", "\"k"},
    {"RawControlCharacter", doc("\"media\":{\"a\x01\":1}"), "media: control character in a string", "\x01"},
    {"InvalidUtf8", doc("\"media\":{\"a\xC3(\":1}"), "media: invalid UTF-8 in a string", "\xC3"},
    {"LoneSurrogate", doc(R"("media":{"\udc00":1})"), "media: unpaired surrogate in a \\u escape", "\\u"},
    {"BadEscape", doc(R"("media":{"\x":1})"), "media: invalid escape in a string", "\\x"},
    {"TrailingComma", doc(R"("media":{},)"), "expected a field name", ",}", 1},
    {"BadLiteral", doc(R"("media":{},"x":nul})"), "invalid literal", "nul"},
    {"Truncated", R"({"schema_version":6,"media":{)", "media: unexpected end of the document", ""},
    {"UnknownFieldBrokenInside", doc(R"("media":{},"x":[1,])"), "unexpected character", "]"},
    {"TooDeep", doc(R"("media":{},"x":)" + std::string(300, '[')), "nesting too deep", "[", 256},
};

class DecodeAppDataRefuses : public testing::TestWithParam<BadCase> {};
TEST_P(DecodeAppDataRefuses, WithProblemAndOffset) {
  const BadCase& c = GetParam();
  // An empty search text means the end of the document: for OnlySpace, two bytes long, the problem
  // is expected at byte 2. Otherwise the first occurrence counts, so the search text has to be
  // long enough to be found first at the right place.
  const std::size_t at = (c.at.empty() ? c.document.size() : c.document.find(c.at)) + c.shift;
  Result<AppData> got = decode_app_data(c.document);
  ASSERT_FALSE(got.ok());
  // Compares the whole message, so the wording and the offset are both fixed.
  EXPECT_EQ(got.error().text, c.problem + " at byte " + std::to_string(at));
}
// The row name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(DecodeAppData, DecodeAppDataRefuses, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velmot::storage
