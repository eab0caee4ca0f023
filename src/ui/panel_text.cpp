/*
 * Turns times, progress and stored titles into what the panel draws. The two date pieces are cut
 * from text such as format_date_time makes, and kNoDateTime splits into the same dashes they fall
 * back to. The functions keep no state, so their order of calls does not matter.
 */
#include "ui/panel_text.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "media/recognition.h"
#include "os/text.h"
#include "storage/media_title.h"

namespace velmot::ui {

// Each division drops the remainder, so part of a second is never rounded up: 3725999 ms gives
// "01:02:05".
std::string format_clock(std::uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(ms / 3600000),
                static_cast<unsigned long long>(ms / 60000 % 60), static_cast<unsigned long long>(ms / 1000 % 60));
  return text;
}

std::string format_date_time(const std::optional<os::LocalDateTime>& local) {
  if (!local) return std::string(kNoDateTime);
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", local->day, local->month, local->hour, local->minute);
  return text;
}

std::string date_part(std::string_view date_time) {
  const std::size_t begin = date_time.find_first_not_of(' ');
  if (begin == std::string_view::npos) return "--/--";
  const std::size_t end = date_time.find(' ', begin);
  // When no blank follows, npos is passed as the length and substr takes the rest.
  return std::string(date_time.substr(begin, end == std::string_view::npos ? end : end - begin));
}

std::string time_part(std::string_view date_time) {
  const std::size_t end = date_time.find_last_not_of(' ');
  // Trailing blanks are skipped before the search for the separating one, so "01/07 10:00 " still
  // gives "10:00".
  if (end == std::string_view::npos) return "--:--";
  const std::size_t blank = date_time.rfind(' ', end);
  const std::size_t begin = blank == std::string_view::npos ? 0 : blank + 1;
  return std::string(date_time.substr(begin, end + 1 - begin));
}

unsigned progress_percent(std::uint64_t position, std::uint64_t total) {
  if (total == 0) return 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Above kMax / 100 the product would wrap round to a small number, so it is held at kMax
  // instead.
  const std::uint64_t scaled = position > kMax / 100 ? kMax : position * 100;
  return static_cast<unsigned>(std::min<std::uint64_t>(scaled / total, 100));
}

int progress_fill_width(unsigned percent, int width) {
  // The product is taken in long long to keep it from overflowing int, and the division rounds
  // down: 33 percent of 112 is 36.
  return static_cast<int>(static_cast<long long>(std::min(percent, 100u)) * width / 100);
}

std::string book_card_title(std::string_view title) {
  const std::string shown = storage::display_title(title);
  const std::string_view name = storage::last_path_component(shown);
  std::string_view stem = name;
  // Only an audio file's extension goes: the dot of "Mr. Mercedes" or "Vol. 2" is the title's own.
  if (media::is_audio_file(name)) stem = name.substr(0, name.rfind('.'));
  return stem.empty() ? shown : std::string(stem);
}

std::string source_tag(storage::CalendarSource source) {
  return os::ascii_upper(storage::calendar_source_name(source));
}

std::u16string drawn_units(std::string_view text, std::size_t max) {
  std::string printable;
  printable.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // decode_utf8 moves pos on; the loop has no step of its own.
    const char32_t cp = os::decode_utf8(text, pos);
    os::append_utf8(printable, cp < 32 || (cp >= 127 && cp <= 159) ? U' ' : cp);
  }
  std::u16string units = os::utf8_to_utf16(printable);
  if (units.size() > max) units.resize(max);
  return units;
}

}  // namespace velmot::ui
