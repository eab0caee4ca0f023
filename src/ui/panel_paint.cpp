/*
 * Lays the panel out at fixed positions as a flat list of paint steps and converts that list to
 * device pixels; nothing here touches a window. compose_panel hands one Composer to the heading,
 * card and calendar code, each of which appends to it, and then takes the finished list out. Order
 * is depth: a later step covers an earlier one, so backgrounds go in before what lies on them.
 * scale_steps runs once on the result, because its input must still be in layout units.
 */
#include "ui/panel_paint.h"

#include <cstdio>

#include "ui/panel_text.h"

namespace velmot::ui {

namespace {

constexpr Rgb kBackground{24, 25, 27};
constexpr Rgb kHeading{237, 241, 244};
constexpr Rgb kSubtle{168, 165, 158};
constexpr Rgb kSection{167, 195, 213};
constexpr Rgb kMuted{153, 150, 142};
constexpr Rgb kBright{216, 216, 216};
constexpr Rgb kCard{38, 41, 45};
constexpr Rgb kPlaceholder{52, 57, 64};
constexpr Rgb kCardTitle{231, 236, 240};
constexpr Rgb kCardDetail{168, 168, 168};
constexpr Rgb kSeparator{59, 64, 71};
// Every text has at least 4.5:1 contrast against what it is drawn on (WCAG 2.x, level AA).
constexpr Rgb kWarning{132, 132, 84};
constexpr Rgb kPlaceholderText{164, 161, 152};  // kMuted, lightened for the placeholder's grey

// U+00B7 MIDDLE DOT.
constexpr const char* kDot = "\xC2\xB7";

// There is no default label, so a compiler can warn when a new source lacks a case. Local events,
// and a value outside the enumeration, get the grey at the end.
Rgb source_color(storage::CalendarSource source) {
  switch (source) {
    case storage::CalendarSource::outlook: return {85, 155, 208};
    case storage::CalendarSource::google: return {101, 187, 101};
    case storage::CalendarSource::local: break;
  }
  return {136, 136, 136};
}

class Composer {
 public:
  void fill(int left, int top, int right, int bottom, Rgb color) {
    steps_.push_back(FillStep{left, top, right, bottom, color});
  }
  // `right` is an absolute x coordinate, not a width. The string is stored whole, since `max` is
  // applied only when drawing.
  void text(int x, int y, std::string text, Rgb color, std::size_t max, int right) {
    steps_.push_back(TextStep{x, y, std::move(text), color, max, right});
  }
  void image(const std::string& path, int x, int y, int width, int height) {
    steps_.push_back(ImageStep{path, x, y, width, height});
  }
  // The bar is as wide as a poster and starts at the same x + 8, so both span x + 8 to x + 120.
  void progress(int x, int y, unsigned percent) { steps_.push_back(ProgressStep{x, y, 112, 4, percent}); }
  // Leaves the composer's list moved from, so this is the last call on it.
  std::vector<PaintStep> take() { return std::move(steps_); }

 private:
  std::vector<PaintStep> steps_;
};

// The picture of a card, or its placeholder when no picture is stored.
struct Picture {
  // The dx values count from the card's left edge, while the y values are panel positions, since
  // each shelf has a single row of cards.
  int dx, y;
  PictureSize size;
  const char* missing_text;
  int text_dx, text_y;
};
// The poster spans 198 to 310, 8 above the title at 318; the cover spans 468 to 584, 6 above its
// title at 590. Moving a title means checking these sums.
constexpr Picture kPoster{8, 198, kPosterSize, "NO POSTER", 18, 244};
constexpr Picture kCover{16, 468, kCoverSize, "NO COVER", 28, 520};

void picture(Composer& c, int x, const std::optional<std::string>& path, const Picture& p) {
  // The choice rests on the stored path alone, with an empty one counting as missing; whether the
  // file loads is not known here.
  if (path && !path->empty()) {
    c.image(*path, x + p.dx, p.y, p.size.width, p.size.height);
    return;
  }
  const int right = x + p.dx + p.size.width;
  c.fill(x + p.dx, p.y, right, p.y + p.size.height, kPlaceholder);
  c.text(x + p.text_dx, p.text_y, p.missing_text, kPlaceholderText, 20, right);
}

void now_playing(Composer& c, const PanelSnapshot& s) {
  if (!s.now_playing_title) {
    c.text(28, 145, "PotPlayer is waiting for something to play", kMuted, 64, kLeftColumnRight);
    return;
  }
  // The limit of 94 covers the whole line. The prefix takes 13 units, leaving 81 for title, dot
  // and status, so a long title pushes the status out first.
  c.text(28, 145, "NOW PLAYING  " + *s.now_playing_title + "  " + kDot + "  " + s.media_status, kBright, 94,
         kLeftColumnRight);
  std::string times = format_clock(s.now_playing_position_ms) + " / " + format_clock(s.now_playing_duration_ms);
  // The detail goes in front, so the times are what a long detail cuts off.
  if (s.now_playing_detail) times = *s.now_playing_detail + " " + kDot + " " + times;
  c.text(28, 166, std::move(times), kMuted, 76, kLeftColumnRight);
}

// A card's texts keep to the card. They start 8 inside it; the room on their right is left to
// fonts a little wider than the default one at other scales.
constexpr int card_text_right(int x) { return x + kCardWidth; }

void tv_card(Composer& c, std::size_t slot, const TvShelfRow& row) {
  const int x = card_left(slot);
  c.fill(x, 190, x + kCardWidth, 362, kCard);
  picture(c, x, row.poster_path, kPoster);
  c.text(x + 8, 318, row.title, kCardTitle, 20, card_text_right(x));
  // Two 16-bit numbers need at most 15 bytes with the terminator ("S65535 E65535 "), so 32 is
  // enough. Season 1, episode 5 gives "S01 E05 ", whose last blank precedes the dot.
  char episode[32];
  std::snprintf(episode, sizeof episode, "S%02u E%02u ", static_cast<unsigned>(row.season),
                static_cast<unsigned>(row.episode));
  c.text(x + 8, 338, episode + std::string(kDot) + " " + format_clock(row.position_ms), kCardDetail, 30,
         card_text_right(x));
  c.progress(x + 8, 352, progress_percent(row.position_ms, row.duration_ms));
}

// Uses the sums over all parts of the book, not resume_position_ms, which counts within one part
// only.
void book_card(Composer& c, std::size_t slot, const BookRow& row) {
  const int x = card_left(slot);
  c.fill(x, 460, x + kCardWidth, 654, kCard);
  picture(c, x, row.cover_path, kCover);
  c.text(x + 8, 590, book_card_title(row.title), kCardTitle, 20, card_text_right(x));
  c.text(x + 8, 612, format_clock(row.listened_ms) + " / " + format_clock(row.total_ms), kCardDetail, 28,
         card_text_right(x));
  c.progress(x + 8, 638, progress_percent(row.listened_ms, row.total_ms));
}

// Up to `slots` rows from `offset` on, each drawn into its slot by `draw`.
template <class Row, class Draw>
void shown_rows(const std::vector<Row>& rows, std::size_t offset, std::size_t slots, Draw draw) {
  // The offset is compared before the subtraction because unsigned values would wrap. With 5 rows,
  // offset 4 draws rows[4] in slot 0 and offset 7 draws nothing.
  for (std::size_t slot = 0; slot < slots && offset < rows.size() && slot < rows.size() - offset; ++slot) {
    draw(slot, rows[offset + slot]);
  }
}

}  // namespace

std::vector<PaintStep> compose_panel(const PanelSnapshot& s, const PanelOffsets& offsets,
                                     const DateTimeText& local_date_time) {
  Composer c;
  // Must come first and cover the full panel: the window skips its own background erase and relies
  // on this fill.
  c.fill(0, 0, kPanelWidth, kPanelHeight, kBackground);
  c.text(28, 24, "YOUR LIBRARY", kHeading, 80, kInnerRight);
  c.text(28, 52, "TV, books and the next things on your calendar", kSubtle, 90, kInnerRight);

  c.text(28, 94, "TV SHELF", kSection, 64, kLeftColumnRight);
  c.text(28, 119, "Continue watching", kSubtle, 64, kLeftColumnRight);
  now_playing(c, s);
  shown_rows(s.tv_rows, offsets.tv_shelf, kCardSlots,
             [&](std::size_t slot, const TvShelfRow& row) { tv_card(c, slot, row); });
  // Tests the list, not what was drawn, so scrolling cannot bring up the hint. It sits where the
  // cards would be.
  if (s.tv_rows.empty()) {
    c.text(28, 230, "Your TV shelf fills automatically when PotPlayer plays a named episode.", kMuted, 90,
           kLeftColumnRight);
  }

  c.text(28, 405, "BOOKSHELF", kSection, 64, kLeftColumnRight);
  c.text(28, 430, "Pick up where you left off", kSubtle, 64, kLeftColumnRight);
  shown_rows(s.book_rows, offsets.bookshelf, kCardSlots,
             [&](std::size_t slot, const BookRow& row) { book_card(c, slot, row); });
  if (s.book_rows.empty()) {
    c.text(28, 490, "Your bookshelf fills automatically when PotPlayer plays audiobooks.", kMuted, 90,
           kLeftColumnRight);
  }

  c.fill(758, 88, 760, 716, kSeparator);
  c.text(790, 94, "CALENDAR", kSection, 64, kInnerRight);
  c.text(790, 120, s.calendar_status, kSubtle, 46, kInnerRight);
  c.text(790, 151, "UP NEXT", kCardTitle, 40, kInnerRight);
  shown_rows(s.calendar_rows, offsets.calendar, kCalendarSlots,
             [&](std::size_t slot, const storage::CalendarEvent& event) {
               // Each event takes two lines, 17 apart, in a 36-unit row: slot 2 has its date at
               // 254 and its title at 271.
               const int y = 182 + 36 * static_cast<int>(slot);
               // Formatted once and then split at the blank: "05/03 14:30" gives "05/03" and
               // "14:30". An all-day event keeps the date and replaces only the time.
               const std::string start = local_date_time(event.start_ms);
               const std::string when = event.all_day ? "ALL DAY" : time_part(start);
               c.text(790, y, date_part(start) + " " + kDot + " " + when, kCardDetail, 34, kInnerRight);
               // Title and source tag share this line, so the title has a clip edge of its own
               // instead of kInnerRight.
               c.text(790, y + 17, event.title, kCardTitle, 38, kCalendarTitleRight);
               c.text(kSourceTagLeft, y + 17, source_tag(event.source), source_color(event.source), 10, kInnerRight);
             });
  if (s.calendar_rows.empty()) {
    c.text(790, 195, "No upcoming events", kBright, 40, kInnerRight);
    c.text(790, 220, "Connect your calendars to see", kMuted, 40, kInnerRight);
    c.text(790, 240, "your day here.", kMuted, 40, kInnerRight);
  }

  if (s.warning) c.text(28, 700, "Warning: " + *s.warning, kWarning, 100, kLeftColumnRight);
  return c.take();
}

// Works on its own copy, so a caller that still needs the unit list can pass it without losing it.
std::vector<PaintStep> scale_steps(std::vector<PaintStep> steps, int dpi) {
  const auto s = [dpi](int units) { return os::scaled(units, dpi); };
  for (PaintStep& step : steps) {
    if (auto* f = std::get_if<FillStep>(&step)) {
      *f = FillStep{s(f->left), s(f->top), s(f->right), s(f->bottom), f->color};
    } else if (auto* t = std::get_if<TextStep>(&step)) {
      // Changed in place to leave the string where it is; `max` counts text units, not distance,
      // and stays unscaled.
      t->x = s(t->x);
      t->y = s(t->y);
      t->right = s(t->right);
    } else if (auto* i = std::get_if<ImageStep>(&step)) {
      *i = ImageStep{std::move(i->path), s(i->x), s(i->y), s(i->width), s(i->height)};
    } else if (auto* p = std::get_if<ProgressStep>(&step)) {
      *p = ProgressStep{s(p->x), s(p->y), s(p->width), s(p->height), p->percent};
    }
  }
  return steps;
}

}  // namespace velmot::ui
