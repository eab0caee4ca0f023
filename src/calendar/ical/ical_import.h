// Turns the text of one downloaded iCalendar feed into the upcoming events of one source: the
// text parsed, every value placed (a Windows zone name read as its IANA zone), series expanded
// over the window around the present, changed and cancelled instances applied, and the result
// sorted. No side effects.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/feed_limit.h"
#include "os/result.h"
#include "shared_state/signals.h"
#include "storage/app_data.h"

namespace velmot::calendar::ical {

inline constexpr std::size_t kMaxFeedEvents = 2500;
inline constexpr std::size_t kMaxImportedEvents = 10000;
inline constexpr std::int64_t kWindowBeforeMs = 86400LL * 1000;
inline constexpr std::int64_t kWindowAfterMs = 5184000LL * 1000;

inline constexpr std::string_view kImportStopped = "Calendar import stopped.";

// The window runs from `now_ms` - 1 day to `now_ms` + 60 days, both ends included. Values without
// a usable zone fall back to the computer's local zone (time_zone.h, which a test can set).
// Once `stop` is set the import fails with kImportStopped, soon: between two VEVENTs, or within
// the expansion or zone year it is working out.
Result<std::vector<storage::CalendarEvent>> import_calendar_feed(
    std::string_view text, storage::CalendarSource source, std::uint64_t now_ms,
    const std::atomic<bool>& stop = shared_state::stop_requested);
// The same, parsing inside the bytes it is given, which it may change, for a caller that holds
// the text in a copy of its own (a file mapped copy-on-write, say): one 8 MiB copy fewer.
Result<std::vector<storage::CalendarEvent>> import_calendar_feed_in_place(
    std::span<char> text, storage::CalendarSource source, std::uint64_t now_ms,
    const std::atomic<bool>& stop = shared_state::stop_requested);
Result<std::vector<storage::CalendarEvent>> import_calendar_feed_in_place(
    std::string text, storage::CalendarSource source, std::uint64_t now_ms,
    const std::atomic<bool>& stop = shared_state::stop_requested);
// The same at the current time.
Result<std::vector<storage::CalendarEvent>> import_calendar_feed(std::string_view text, storage::CalendarSource source);

}  // namespace velmot::calendar::ical
