/*
 * Turns a click into a media file and position to resume, and a wheel step into a new list offset.
 * Both rebuild the rows from the shared state under its lock, so offsets are applied to the data
 * as it is at that moment. A click can take the lock twice: first to copy the target, then, after
 * the player has failed, to store the warning.
 */
#include "ui/panel_input.h"

#include <optional>

#include "shared_state/shared_state.h"
#include "ui/shelf_rows.h"

namespace velmot::ui {

namespace {

struct ResumeTarget {
  std::string path;
  std::uint64_t position_ms;
};

template <class Row>
const Row* row_at(const std::vector<Row>& rows, std::size_t offset, std::size_t column) {
  // Subtracting after the first test avoids an overflowing sum. With 7 rows and offset 5, columns
  // 0 and 1 give rows 5 and 6, and column 2 gives null.
  return offset < rows.size() && column < rows.size() - offset ? &rows[offset + column] : nullptr;
}

std::optional<ResumeTarget> target_of(const storage::MediaMap& media, const PanelOffsets& offsets, CardHit hit) {
  if (hit.shelf == Shelf::tv) {
    const std::vector<TvShelfRow> rows = build_tv_shelf(media);
    const TvShelfRow* row = row_at(rows, offsets.tv_shelf, hit.column);
    if (!row || !row->file_path) return std::nullopt;
    // The path is copied because `row` points into the local vector.
    return ResumeTarget{*row->file_path, row->position_ms};
  }
  const std::vector<BookRow> rows = build_bookshelf(media);
  const BookRow* row = row_at(rows, offsets.bookshelf, hit.column);
  if (!row || !row->file_path) return std::nullopt;
  return ResumeTarget{*row->file_path, row->resume_position_ms};
}

}  // namespace

bool click_panel(shared_state::SharedStateLock* state, const PanelOffsets& offsets, int x, int y, const ResumeMedia& resume) {
  const std::optional<CardHit> hit = card_at(x, y);
  if (!hit || !state) return false;
  std::optional<ResumeTarget> target;
  {
    auto shared = state->lock();
    if (shared.poisoned()) return false;
    target = target_of(shared->store.data.media, offsets, *hit);
  }
  if (!target) return false;
  const Status resumed = resume(target->path, target->position_ms);
  if (resumed) return false;
  auto shared = state->lock();
  // If the state was poisoned during the player call the text is dropped, but the result is still
  // true.
  if (!shared.poisoned()) shared->warning = resumed.error().text;
  return true;
}

void scroll_panel(shared_state::SharedStateLock* state, PanelOffsets& offsets, int x, int y, bool down,
                  std::uint64_t now_ms) {
  const WheelList list = wheel_list_at(x, y);
  std::size_t length = 0;
  if (state) {
    auto shared = state->lock();
    if (!shared.poisoned()) {
      const storage::AppData& data = shared->store.data;
      switch (list) {
        case WheelList::tv_shelf: length = build_tv_shelf(data.media).size(); break;
        case WheelList::bookshelf: length = build_bookshelf(data.media).size(); break;
        case WheelList::calendar: length = build_listed_calendar_rows(data.calendar_events, now_ms).size(); break;
      }
    }
  }
  // The lock is already released here; the offsets belong to the caller, not to the shared state.
  std::size_t& offset = list == WheelList::tv_shelf    ? offsets.tv_shelf
                        : list == WheelList::bookshelf ? offsets.bookshelf
                                                       : offsets.calendar;
  offset = scrolled_offset(offset, down, length, visible_rows(list));
}

}  // namespace velmot::ui
