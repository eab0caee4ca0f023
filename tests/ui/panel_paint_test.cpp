/*
 * Checks the list of paint steps that compose_panel makes from a snapshot and the scroll offsets,
 * in panel units and without a window. The empty panel is compared step by step, order included,
 * because later steps paint over earlier ones. The other tests fill one part of the snapshot and
 * pick out single steps, by kind with steps_of or by position with text_at. A fixed formatter
 * replaces the real date and time, so the expected texts do not depend on clock or time zone.
 */
#include "ui/panel_paint.h"

#include <gtest/gtest.h>

#include <string>

namespace velmot::ui {
namespace {

constexpr Rgb kMuted{153, 150, 142};
constexpr Rgb kPlaceholderText{164, 161, 152};
constexpr Rgb kCardTitle{231, 236, 240};
constexpr Rgb kDetail{168, 168, 168};

// The space matters: the composer shows "d1 t1" as the two parts with a middle dot between them,
// and keeps only the part before the space for an all-day event.
std::string fake_date_time(std::uint64_t ms) { return "d" + std::to_string(ms) + " t" + std::to_string(ms); }

std::vector<PaintStep> paint(const PanelSnapshot& s, PanelOffsets offsets = {}) {
  return compose_panel(s, offsets, fake_date_time);
}

template <class Step>
std::vector<Step> steps_of(const std::vector<PaintStep>& steps) {
  // Keeps the order of painting, so an index into the result is also the order among steps of that
  // kind.
  std::vector<Step> out;
  for (const PaintStep& s : steps) {
    if (const Step* step = std::get_if<Step>(&s)) out.push_back(*step);
  }
  return out;
}

// The text step drawn at (x, y), or a step with an empty text.
TextStep text_at(const std::vector<PaintStep>& steps, int x, int y) {
  // Both coordinates must match exactly, and the first match wins. A test for a text's absence
  // compares .text with "", which also holds for a text that has merely moved.
  for (const TextStep& t : steps_of<TextStep>(steps)) {
    if (t.x == x && t.y == y) return t;
  }
  return TextStep{x, y, "", {}, 0, 0};
}

TEST(ComposePanel, AnEmptyStatePaintsTheFixedTextsAndTheEmptyLists) {
  const std::vector<PaintStep> steps = paint(PanelSnapshot{});
  const Rgb section{167, 195, 213}, subtle{168, 165, 158};
  // The last number of a text is its right clip edge: 744 keeps the left column short of the
  // separator at 758, while the heading lines above the separator may run to 1092.
  const std::vector<PaintStep> want = {
      FillStep{0, 0, 1120, 760, {24, 25, 27}},
      TextStep{28, 24, "YOUR LIBRARY", {237, 241, 244}, 80, 1092},
      TextStep{28, 52, "TV, books and the next things on your calendar", subtle, 90, 1092},
      TextStep{28, 94, "TV SHELF", section, 64, 744},
      TextStep{28, 119, "Continue watching", subtle, 64, 744},
      TextStep{28, 145, "PotPlayer is waiting for something to play", kMuted, 64, 744},
      TextStep{28, 230, "Your TV shelf fills automatically when PotPlayer plays a named episode.", kMuted, 90, 744},
      TextStep{28, 405, "BOOKSHELF", section, 64, 744},
      TextStep{28, 430, "Pick up where you left off", subtle, 64, 744},
      TextStep{28, 490, "Your bookshelf fills automatically when PotPlayer plays audiobooks.", kMuted, 90, 744},
      FillStep{758, 88, 760, 716, {59, 64, 71}},
      TextStep{790, 94, "CALENDAR", section, 64, 1092},
      TextStep{790, 120, "Calendar not connected", subtle, 46, 1092},
      TextStep{790, 151, "UP NEXT", kCardTitle, 40, 1092},
      TextStep{790, 195, "No upcoming events", {216, 216, 216}, 40, 1092},
      TextStep{790, 220, "Connect your calendars to see", kMuted, 40, 1092},
      TextStep{790, 240, "your day here.", kMuted, 40, 1092},
  };
  EXPECT_EQ(steps, want);
}

TEST(ComposePanel, NowPlayingLinesWithAndWithoutDetail) {
  PanelSnapshot s;
  s.now_playing_title = "Alpha S01E02";
  s.media_status = "Playing";
  // 61000 ms is one minute and one second. The duration of 100 hours shows that hours are not
  // wrapped into days and may take three digits.
  s.now_playing_position_ms = 61000;
  s.now_playing_duration_ms = 100 * 3600000ull;
  // C2 B7 is the middle dot in UTF-8. The space after it is needed to end the hex escape, which
  // would otherwise take in a following letter such as E.
  s.now_playing_detail = "Season 1 \xC2\xB7 Episode 2";
  std::vector<PaintStep> steps = paint(s);
  EXPECT_EQ(text_at(steps, 28, 145),
            (TextStep{28, 145, "NOW PLAYING  Alpha S01E02  \xC2\xB7  Playing", {216, 216, 216}, 94, 744}));
  EXPECT_EQ(text_at(steps, 28, 166),
            (TextStep{28, 166, "Season 1 \xC2\xB7 Episode 2 \xC2\xB7 00:01:01 / 100:00:00", kMuted, 76, 744}));
  // Without a detail the line starts with the times, with no separating dot left in front.
  s.now_playing_detail.reset();
  steps = paint(s);
  EXPECT_EQ(text_at(steps, 28, 166).text, "00:01:01 / 100:00:00");
}

TvShelfRow tv_row(std::string title, std::optional<std::string> poster) {
  // 754000 ms is 12 min 34 s, shown as 00:12:34, and 1508000 is twice that, so the progress bars
  // below stand at 50 percent.
  return TvShelfRow{std::move(title), "C:\\v.mkv", std::move(poster), 754000, 1508000, 1, 1, 2};
}

TEST(ComposePanel, TvCardsWithPosterAndPlaceholderFromTheOffset) {
  PanelSnapshot s;
  s.tv_rows = {tv_row("One", std::nullopt), tv_row("Two", "C:\\p.jpg"), tv_row("Three", ""),
               tv_row("Four", "C:\\4.png")};
  // Offset 1 skips "One": "Two" takes slot 0, "Three" slot 1 and "Four" slot 2. Cards are 142
  // apart, so the picture of slot 2 lies 284 to the right of slot 0's.
  std::vector<PaintStep> steps = paint(s, PanelOffsets{.tv_shelf = 1});
  const std::vector<ImageStep> images = steps_of<ImageStep>(steps);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0], (ImageStep{"C:\\p.jpg", 36, 198, 112, 112}));  // "Two" in slot 0
  EXPECT_EQ(images[1], (ImageStep{"C:\\4.png", 36 + 284, 198, 112, 112}));
  const int x = card_left(1);  // "Three": an empty poster path shows the placeholder
  // Texts keep to the card; the placeholder's to the placeholder.
  EXPECT_EQ(text_at(steps, x + 18, 244), (TextStep{x + 18, 244, "NO POSTER", kPlaceholderText, 20, x + 120}));
  EXPECT_EQ(text_at(steps, x + 8, 318), (TextStep{x + 8, 318, "Three", kCardTitle, 20, x + 128}));
  EXPECT_EQ(text_at(steps, x + 8, 338), (TextStep{x + 8, 338, "S01 E02 \xC2\xB7 00:12:34", kDetail, 30, x + 128}));
  const std::vector<FillStep> fills = steps_of<FillStep>(steps);
  EXPECT_NE(std::find(fills.begin(), fills.end(), FillStep{x, 190, x + 128, 362, {38, 41, 45}}), fills.end());
  EXPECT_NE(std::find(fills.begin(), fills.end(), FillStep{x + 8, 198, x + 120, 310, {52, 57, 64}}), fills.end());
  EXPECT_EQ(steps_of<ProgressStep>(steps),
            (std::vector<ProgressStep>{{36, 352, 112, 4, 50}, {x + 8, 352, 112, 4, 50}, {card_left(2) + 8, 352, 112, 4, 50}}));
  EXPECT_EQ(text_at(steps, 28, 230).text, "");  // rows exist, so no empty-shelf text

  steps = paint(s, PanelOffsets{.tv_shelf = 3});  // four rows: the fourth alone, in slot 0
  EXPECT_EQ(steps_of<ImageStep>(steps), (std::vector<ImageStep>{{"C:\\4.png", 36, 198, 112, 112}}));
  // An offset equal to the row count leaves no card to draw. The empty-shelf text stays away too,
  // because it depends on the rows and not on the visible cards.
  steps = paint(s, PanelOffsets{.tv_shelf = 4});
  EXPECT_TRUE(steps_of<ProgressStep>(steps).empty());
  EXPECT_EQ(text_at(steps, 28, 230).text, "");
}

TEST(ComposePanel, BookCardsShowTheSummedTimesAndTheStem) {
  PanelSnapshot s;
  BookRow book;
  // The card shows the name without folder and extension, "The Long Road".
  book.title = "C:\\Books\\The Long Road.m4b";
  book.listened_ms = 90 * 60000;
  book.total_ms = 180 * 60000;
  // The row is a copy, so the cover set on the next line reaches only the second card and the
  // first keeps its placeholder.
  s.book_rows = {book};
  book.cover_path = "C:\\covers\\c.jpg";
  s.book_rows.push_back(book);
  const std::vector<PaintStep> steps = paint(s);
  EXPECT_EQ(text_at(steps, 36, 590), (TextStep{36, 590, "The Long Road", kCardTitle, 20, 156}));
  EXPECT_EQ(text_at(steps, 36, 612), (TextStep{36, 612, "01:30:00 / 03:00:00", kDetail, 28, 156}));
  EXPECT_EQ(text_at(steps, 56, 520), (TextStep{56, 520, "NO COVER", kPlaceholderText, 20, 140}));
  // The second card starts at 170. A cover is 96 wide in a card of 128, which leaves 16 on either
  // side.
  EXPECT_EQ(steps_of<ImageStep>(steps), (std::vector<ImageStep>{{"C:\\covers\\c.jpg", 170 + 16, 468, 96, 116}}));
  EXPECT_EQ(steps_of<ProgressStep>(steps), (std::vector<ProgressStep>{{36, 638, 112, 4, 50}, {178, 638, 112, 4, 50}}));
  EXPECT_EQ(text_at(steps, 28, 490).text, "");
}

TEST(ComposePanel, CalendarRowsFromTheOffsetWithAllDayAndSourceTags) {
  PanelSnapshot s;
  for (int i = 0; i < 16; ++i) {
    storage::CalendarEvent e;
    e.title = "Event " + std::to_string(i);
    e.start_ms = static_cast<std::uint64_t>(i);
    e.all_day = i == 3;
    // The sources take turns, so events 1, 2 and 3 in the first three slots show the three tags,
    // and event 3 is the all-day one as well.
    e.source = i % 3 == 0   ? storage::CalendarSource::outlook
               : i % 3 == 1 ? storage::CalendarSource::google
                            : storage::CalendarSource::local;
    s.calendar_rows.push_back(e);
  }
  s.warning = "Media file no longer exists: C:\\v.mkv";
  // Slot n shows event n + 1 at 182 + 36 * n. The all-day event 3 is therefore at 254, and slot 13
  // holds event 14; event 15 has no slot left.
  const std::vector<PaintStep> steps = paint(s, PanelOffsets{.calendar = 1});
  EXPECT_EQ(text_at(steps, 790, 182), (TextStep{790, 182, "d1 \xC2\xB7 t1", kDetail, 34, 1092}));
  // The title stops 8 short of the source tag.
  EXPECT_EQ(text_at(steps, 790, 199), (TextStep{790, 199, "Event 1", kCardTitle, 38, 1022}));
  EXPECT_EQ(text_at(steps, 1030, 199), (TextStep{1030, 199, "GOOGLE", {101, 187, 101}, 10, 1092}));
  EXPECT_EQ(text_at(steps, 790, 218), (TextStep{790, 218, "d2 \xC2\xB7 t2", kDetail, 34, 1092}));
  EXPECT_EQ(text_at(steps, 1030, 235).color, (Rgb{136, 136, 136}));
  EXPECT_EQ(text_at(steps, 790, 254).text, "d3 \xC2\xB7 ALL DAY");
  EXPECT_EQ(text_at(steps, 1030, 271), (TextStep{1030, 271, "OUTLOOK", {85, 155, 208}, 10, 1092}));
  EXPECT_EQ(text_at(steps, 790, 182 + 36 * 13).text, "d14 \xC2\xB7 t14");  // the last of 14 slots
  EXPECT_EQ(text_at(steps, 790, 182 + 36 * 14).text, "");
  EXPECT_EQ(text_at(steps, 790, 195).text, "");  // no empty-calendar lines
  EXPECT_EQ(text_at(steps, 28, 700),
            (TextStep{28, 700, "Warning: Media file no longer exists: C:\\v.mkv", {132, 132, 84}, 100, 744}));
}

}  // namespace
}  // namespace velmot::ui
