// The three lists the panel shows, built from the stored records on every paint and every
// click, so a click finds the same row that was drawn: one row per TV series, one per
// audiobook with its parts summed, and the calendar events in order of start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/app_data.h"

namespace velmot::ui {

// The most a shelf list keeps; the panel draws only a few of them.
inline constexpr std::size_t kShelfRowCap = 500;

struct TvShelfRow {
  std::string title;  // the series title
  std::optional<std::string> file_path;
  std::optional<std::string> poster_path;
  std::uint64_t position_ms = 0;
  std::uint64_t duration_ms = 0;
  std::uint64_t updated_at_ms = 0;
  std::uint16_t season = 0;
  std::uint16_t episode = 0;

  bool operator==(const TvShelfRow&) const = default;
};

struct BookRow {
  std::string title;                      // of the first part met
  std::optional<std::string> cover_path;  // the first cover met among the parts
  std::optional<std::string> file_path;   // of the most recently updated part
  std::uint64_t resume_position_ms = 0;   // within the most recently updated part
  std::uint64_t listened_ms = 0;          // each part counts up to its duration
  std::uint64_t total_ms = 0;
  std::size_t part_count = 0;
  std::uint64_t updated_at_ms = 0;

  bool operator==(const BookRow&) const = default;
};

// One row per series (exact series title), from its most recently updated episode (the first
// met wins a tie); newest first, at most kShelfRowCap rows.
std::vector<TvShelfRow> build_tv_shelf(const storage::MediaMap& media);

// One row per audiobook, grouped by book_group and title; newest first, at most kShelfRowCap.
// A record is an audiobook part when its key begins with "audio:", or else when its file path
// (its title, without a path) names an audio file.
std::vector<BookRow> build_bookshelf(const storage::MediaMap& media);

// Every event, by start time.
std::vector<storage::CalendarEvent> build_calendar_rows(const storage::EventMap& events);
// The events the panel lists at `now_ms`: those of build_calendar_rows that have not ended.
std::vector<storage::CalendarEvent> build_listed_calendar_rows(const storage::EventMap& events, std::uint64_t now_ms);

}  // namespace velmot::ui
