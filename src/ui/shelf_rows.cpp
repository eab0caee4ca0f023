/*
 * Builds the panel's lists from the stored maps without changing them. The two shelves work alike:
 * one pass over the media records gathers each series or book into a row, with a side map from its
 * name to the row's index, and a shared last step sorts and caps the rows. The calendar list is
 * copied, sorted by start and then rid of ended events.
 */
#include "ui/shelf_rows.h"

#include <algorithm>
#include <map>

#include "media/recognition.h"
#include "os/saturating.h"

namespace velmot::ui {

namespace {

template <class Row>
void sort_newest_first_and_cap(std::vector<Row>& rows) {
  // The sort is stable, so rows with equal times keep the order in which they were first met. The
  // cap must follow it, or newer rows could be cut.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.updated_at_ms > b.updated_at_ms; });
  if (rows.size() > kShelfRowCap) rows.resize(kShelfRowCap);
}

bool is_audiobook_part(const storage::MediaProgress& record) {
  if (record.key.size() >= 6 && record.key.starts_with("audio:")) return true;
  return media::is_audio_file(record.file_path ? *record.file_path : record.title);
}

}  // namespace

std::vector<TvShelfRow> build_tv_shelf(const storage::MediaMap& media) {
  std::vector<TvShelfRow> rows;
  std::map<std::string, std::size_t> row_of_series;
  for (const auto& [key, record] : media) {
    if (!record.episode) continue;
    // rows.size() is the index a new row is about to get. The indexes hold because rows are not
    // reordered until the loop is over.
    const auto [it, is_new] = row_of_series.try_emplace(record.episode->series_title, rows.size());
    if (!is_new && record.updated_at_ms <= rows[it->second].updated_at_ms) continue;
    TvShelfRow row{record.episode->series_title, record.file_path,     record.poster_path,     record.position_ms,
                   record.duration_ms,           record.updated_at_ms, record.episode->season, record.episode->episode};
    if (is_new) {
      rows.push_back(std::move(row));
    } else {
      rows[it->second] = std::move(row);
    }
  }
  sort_newest_first_and_cap(rows);
  return rows;
}

std::vector<BookRow> build_bookshelf(const storage::MediaMap& media) {
  std::vector<BookRow> rows;
  std::map<std::string, std::size_t> row_of_book;
  for (const auto& [key, record] : media) {
    if (!is_audiobook_part(record)) continue;
    // Parts join one book only when both group and title match; a missing group counts as an empty
    // one.
    const std::string group = record.book_group.value_or("") + "|" + record.title;
    const auto [it, is_new] = row_of_book.try_emplace(group, rows.size());
    if (is_new) {
      rows.emplace_back();
      rows.back().title = record.title;
    }
    BookRow& book = rows[it->second];
    if (!book.cover_path) book.cover_path = record.cover_path;
    // Capped part by part, so one part's excess cannot stand in for another's unheard time: 50 of
    // 60 minutes and 70 of 60 make 110 of 120.
    book.listened_ms = os::add_saturating(book.listened_ms, std::min(record.position_ms, record.duration_ms));
    book.total_ms = os::add_saturating(book.total_ms, record.duration_ms);
    ++book.part_count;
    // With >= a later part wins a tie, unlike on the TV shelf, and a first part whose time is 0
    // still fills the new row, which starts at 0.
    if (record.updated_at_ms >= book.updated_at_ms) {
      book.file_path = record.file_path;
      book.resume_position_ms = record.position_ms;
      book.updated_at_ms = record.updated_at_ms;
    }
  }
  sort_newest_first_and_cap(rows);
  return rows;
}

std::vector<storage::CalendarEvent> build_calendar_rows(const storage::EventMap& events) {
  std::vector<storage::CalendarEvent> rows;
  rows.reserve(events.size());
  for (const auto& [id, event] : events) rows.push_back(event);
  std::stable_sort(rows.begin(), rows.end(), [](const storage::CalendarEvent& a, const storage::CalendarEvent& b) {
    return a.start_ms < b.start_ms;
  });
  return rows;
}

std::vector<storage::CalendarEvent> build_listed_calendar_rows(const storage::EventMap& events, std::uint64_t now_ms) {
  std::vector<storage::CalendarEvent> rows = build_calendar_rows(events);
  // An event that ends exactly at now_ms is still listed.
  std::erase_if(rows, [&](const storage::CalendarEvent& e) { return e.end_ms < now_ms; });
  return rows;
}

}  // namespace velmot::ui
