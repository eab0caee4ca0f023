// Any bytes: the import never crashes, and what it returns obeys its caps and its order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calendar/ical/ical_import.h"
#include "calendar/zones/time_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmot;
  // A function-local static runs its initialiser once per process, so the zone is set before the
  // first import and results do not depend on the machine's own zone.
  static const bool zone_set = [] {
    calendar::zones::set_local_zone_override(calendar::zones::find_zone("Europe/Berlin"));
    return true;
  }();
  (void)zone_set;
  // A fixed clock makes the same bytes give the same events on each run.
  const std::uint64_t now_ms = 1718000000000ULL;  // June 2024
  const auto events = calendar::ical::import_calendar_feed(std::string_view(reinterpret_cast<const char*>(data), size),
                                                           storage::CalendarSource::google, now_ms);
  if (!events) return 0;
  if (events->size() > calendar::ical::kMaxImportedEvents) std::abort();
  for (std::size_t i = 0; i < events->size(); ++i) {
    const storage::CalendarEvent& e = (*events)[i];
    if (e.end_ms < e.start_ms || e.id.size() != 69 || e.title.empty()) std::abort();
    // Equal start times may follow each other, but not the same id twice in a row: starts 5, 5, 7
    // pass, while 5, 7, 6 abort.
    if (i > 0 && ((*events)[i - 1].start_ms > e.start_ms || (*events)[i - 1].id == e.id)) std::abort();
  }
  return 0;
}
