// The texts the panel draws, made from the copied state: clocks, dates, card lines and the
// cut that every drawn text goes through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "os/local_time.h"
#include "storage/app_data.h"

namespace velmot::ui {

// "{:02}:{:02}:{:02}" of hours (not wrapped at 24), minutes and seconds.
std::string format_clock(std::uint64_t ms);

inline constexpr std::string_view kNoDateTime = "--/-- --:--";
// "{:02}/{:02} {:02}:{:02}" of day, month, hour and minute; kNoDateTime without fields.
std::string format_date_time(const std::optional<os::LocalDateTime>& local);
// The first blank-separated piece, or "--/--" without one.
std::string date_part(std::string_view date_time);
// The last blank-separated piece, or "--:--" without one.
std::string time_part(std::string_view date_time);

// `position` of `total` in whole percent, 0 for a total of 0, at most 100.
unsigned progress_percent(std::uint64_t position, std::uint64_t total);
// The width of a progress bar's fill out of the bar's `width` (112 at 96 DPI).
int progress_fill_width(unsigned percent, int width);

// The book card's title: the last path component of the stored title's display form without
// its extension when that is an audio file's, or that form itself when nothing is left.
std::string book_card_title(std::string_view title);

// "OUTLOOK", "GOOGLE" or "LOCAL".
std::string source_tag(storage::CalendarSource source);

// What a text call draws: control characters (below 32 and 127 to 159) as blanks, at most
// `max` UTF-16 units, cut without an ellipsis.
std::u16string drawn_units(std::string_view text, std::size_t max);

}  // namespace velmot::ui
