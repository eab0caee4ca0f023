#include "calendar/ical/ical_import.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "calendar/feed/fetch_trace.h"
#include "calendar/ical/event_id.h"
#include "calendar/ical/event_title.h"
#include "calendar/ical/feed_lines.h"
#include "calendar/ical/feed_zones.h"
#include "calendar/ical/ical_date.h"
#include "calendar/ical/ical_parser.h"
#include "calendar/ical/recurrence_set.h"
#include "calendar/ical/rrule.h"
#include "calendar/zones/calendar_time.h"
#include "os/os.h"
#include "os/saturating.h"
#include "os/text.h"

namespace velmot::calendar::ical {

using namespace zones;  // wall-clock arithmetic and placing times in zones
namespace {

using storage::CalendarEvent;
using storage::CalendarSource;

constexpr std::int64_t kDayMs = 86400LL * 1000;
// The expansion steps one series may take (rrule_expand.h); a series that needs more counts as
// a rule the expander refuses. Far more than a series needs whose occurrences before the window
// are counted a cycle at a time, and, for the most series a feed may hold, 60 million steps in
// all: about half a second here.
constexpr std::uint64_t kSeriesSteps = 24'000;

std::string too_many_events_message() {
  return "Calendar feed contains too many events (maximum " + std::to_string(kMaxFeedEvents) + ").";
}
std::string expansion_message() {
  return "Calendar feed expands beyond the maximum of " + std::to_string(kMaxImportedEvents) + " upcoming events.";
}

std::string_view trimmed(std::string_view text) { return os::trim_white_space(text); }

// ---- reading one VEVENT ----

std::optional<DateValue> date_property(const EventLines& event, EventField name) {
  const IcalProperty* p = event.field(name);
  if (!p) return std::nullopt;
  Result<DateValue> value = date_value_of(*p);
  if (!value) return std::nullopt;
  return std::move(*value);
}

std::optional<std::string> text_property(const EventLines& event, EventField name) {
  const IcalProperty* p = event.field(name);
  if (!p) return std::nullopt;
  return std::string(p->value);
}

bool is_cancelled(const EventLines& event) {
  const IcalProperty* status = event.field(EventField::status);
  return status && os::ascii_upper(trimmed(status->value)) == "CANCELLED";
}

std::optional<std::string> summary_of(const EventLines& event) {
  const IcalProperty* summary = event.field(EventField::summary);
  if (!summary) return std::nullopt;
  return unescape_text(summary->value);
}

std::string title_of(const EventLines& event) {
  const std::optional<std::string> summary = summary_of(event);
  return summary ? normalize_event_title(*summary) : std::string(kUntitledEvent);
}

std::uint32_t sequence_of(const EventLines& event) {
  const IcalProperty* p = event.field(EventField::sequence);
  if (!p) return 0;
  std::string_view digits = p->value;
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

std::int64_t signed_ms(std::uint64_t ms) {
  return ms > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(ms);
}

CivilDate plus_days(CivilDate date, std::int64_t days) { return civil_from_days(days_from_civil(date) + days); }

struct EventTimes {
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::int64_t alarm_ms = 0;
};

// The feed-level facts every value of a VEVENT is read with.
struct FeedContext {
  // The calendar zone, and the zones TZIDs name (the feed's own among them).
  ValueZones zones;
  std::int64_t window_first_ms = 0;
  std::int64_t window_last_ms = 0;
  CalendarSource source = CalendarSource::outlook;

  std::optional<std::int64_t> instant(const DateValue& value) const { return to_instant(value, zones); }
  std::optional<std::int64_t> midnight(CivilDate date) const { return local_midnight(date, zones); }
  std::optional<std::int64_t> nine_am(CivilDate date) const { return local_nine_am(date, zones); }
  const TimeZone* tzid_zone(std::string_view tzid) const { return zones.tzid(tzid); }
  // An all-day occurrence on `date`: from its midnight, alarm at 09:00, ending `days` midnights
  // later (or `fallback_ms` after the start where that midnight cannot be placed). Nothing when
  // the date's own midnight cannot be placed.
  std::optional<EventTimes> all_day_times(CivilDate date, std::int64_t days, std::int64_t fallback_ms) const {
    const std::optional<std::int64_t> start = midnight(date);
    if (!start) return std::nullopt;
    EventTimes t;
    t.start_ms = *start;
    t.alarm_ms = nine_am(date).value_or(*start);
    t.end_ms = midnight(plus_days(date, days)).value_or(os::add_saturating(*start, fallback_ms));
    return t;
  }

  bool in_window(std::int64_t ms) const { return ms >= window_first_ms && ms <= window_last_ms; }

  // "LAST-MODIFIED", else "DTSTAMP"; 0 when neither gives a time after 1970.
  std::uint64_t updated_of(const EventLines& event) const {
    for (EventField name : {EventField::last_modified, EventField::dtstamp}) {
      if (std::optional<DateValue> value = date_property(event, name)) {
        const std::optional<std::int64_t> ms = instant(*value);
        return ms && *ms > 0 ? static_cast<std::uint64_t>(*ms) : 0;
      }
    }
    return 0;
  }

  // Whole days of an all-day event: from a date DTEND, else a day-count DURATION, else 1.
  std::int64_t all_day_span(const EventLines& event, const DateValue& start) const {
    if (event.field(EventField::dtend)) {
      const std::optional<DateValue> end = date_property(event, EventField::dtend);
      if (!end || !end->is_date()) return 1;
      return std::max<std::int64_t>(1, days_from_civil(end->wall.date) - days_from_civil(start.wall.date));
    }
    if (const std::optional<std::string> text = text_property(event, EventField::duration)) {
      if (const std::optional<std::uint32_t> days = all_day_duration_days(*text)) return *days;
    }
    return 1;
  }

  std::int64_t end_of(const EventLines& event, const DateValue& start, std::int64_t start_ms) const {
    return event_end(date_property(event, EventField::dtend), text_property(event, EventField::duration), start,
                     start_ms, zones);
  }

  // A RECURRENCE-ID names an occurrence, so a wall time in an hour the clocks skipped is placed
  // the way the expander placed that occurrence; otherwise it is `instant`. Without this, an
  // override of such an occurrence would miss it and the series would show both.
  std::optional<std::int64_t> occurrence_instant(const DateValue& value) const {
    const std::optional<std::int64_t> ms = instant(value);
    if (!ms || value.kind == DateValue::Kind::utc || value.is_date()) return ms;
    const TimeZone* zone = value.kind == DateValue::Kind::zoned ? tzid_zone(value.tzid) : nullptr;
    if (!zone) zone = zones.calendar;
    if (!zone || zone->map_local(value.wall).kind != LocalKind::skipped) return ms;
    return place_wall_time(*zone, seconds_from_civil(value.wall)) * 1000;
  }

  // The zone a DTSTART's wall time is read in for expansion: its TZID (which must be known), the
  // calendar zone for floating values and dates, else the computer's local zone.
  std::optional<const TimeZone*> expansion_zone(const DateValue& start) const {
    switch (start.kind) {
      case DateValue::Kind::utc: return nullptr;
      case DateValue::Kind::zoned: {
        const TimeZone* zone = tzid_zone(start.tzid);
        if (!zone) return std::nullopt;
        return zone;
      }
      default: return zones.calendar ? zones.calendar : &local_zone();
    }
  }
};

// By start, keeping the production order among equal starts, then without each event whose id
// equals the one before it. The order is found over (start, index) pairs, whose index keeps the
// production order, and applied by moves along the cycles of the permutation, so no event is
// copied and none moved more than twice.
void sort_and_drop_repeats(std::vector<CalendarEvent>& events) {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> keys(events.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) keys[i] = {events[i].start_ms, i};
  std::sort(keys.begin(), keys.end());
  std::vector<std::uint32_t> order(events.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = keys[i].second;
  // order[i] is the event that belongs at i; follow each cycle of the permutation once.
  for (std::uint32_t i = 0; i < order.size(); ++i) {
    if (order[i] == i) continue;
    CalendarEvent held = std::move(events[i]);
    std::uint32_t at = i;
    while (order[at] != i) {
      const std::uint32_t from = order[at];
      events[at] = std::move(events[from]);
      order[at] = at;
      at = from;
    }
    events[at] = std::move(held);
    order[at] = at;
  }
  events.erase(std::unique(events.begin(), events.end(),
                           [](const CalendarEvent& a, const CalendarEvent& b) { return a.id == b.id; }),
               events.end());
}

// Where each override of a UID is stored, by its RECURRENCE-ID in ms.
using OverrideSlots = std::unordered_map<std::int64_t, std::size_t>;

struct InstanceOverride {
  std::string uid;
  std::int64_t recurrence_ms = 0;
  std::optional<std::int64_t> start_ms;
  std::optional<std::int64_t> end_ms;
  std::int64_t alarm_ms = 0;
  std::optional<std::string> title;
  std::uint64_t updated_ms = 0;
  std::uint32_t sequence = 0;
  bool all_day = false;
  bool cancelled = false;
  CivilDate date;  // DTSTART's date, for all-day overrides
};

struct Master {
  std::optional<std::string> title;  // none for cancelled masters
  std::optional<std::int64_t> all_day_days;
  std::optional<std::int64_t> duration_ms;
};

class FeedImport {
 public:
  FeedImport(const FeedLines& feed, CalendarSource source, std::uint64_t now_ms, const std::atomic<bool>& stop)
      : feed_(feed), feed_zones_(feed, &stop), stop_(stop) {
    // Room for as many events as an import may produce, so the list is never moved as it grows;
    // only the part a feed fills is ever touched.
    out_.reserve(kMaxImportedEvents);
    ctx_.source = source;
    const std::int64_t now = signed_ms(now_ms);
    ctx_.window_first_ms = now - kWindowBeforeMs;
    ctx_.window_last_ms = os::add_saturating(now, kWindowAfterMs);
    if (feed.calendar_zone) ctx_.zones.calendar = resolve_zone(*feed.calendar_zone);
    ctx_.zones.tzid = [this](std::string_view tzid) { return feed_zones_.find(tzid); };
  }

  Result<std::vector<CalendarEvent>> run() {
    if (feed_.event_count > kMaxFeedEvents) return make_error(too_many_events_message());
    titles_.resize(feed_.events.size());
    for (std::size_t i = 0; i < feed_.events.size(); ++i) read_master(i);
    for (const EventLines& e : feed_.events) read_override(e);
    for (std::size_t i = 0; i < feed_.events.size(); ++i) {
      if (stopped()) return make_error(std::string(kImportStopped));
      Status s = emit_event(i);
      if (!s) return s.error();
    }
    Status moved = emit_moved_instances();
    if (!moved) return moved.error();
    // A series or zone cut short by the stop request fell back as if refused.
    if (stopped()) return make_error(std::string(kImportStopped));
    sort_and_drop_repeats(out_);
    return std::move(out_);
  }

 private:
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }

  static std::string uid_of(const EventLines& e) {
    const IcalProperty* p = e.field(EventField::uid);
    return p ? std::string(trimmed(p->value)) : std::string();
  }

  // The occurrence a RECURRENCE-ID names. An all-day series has its occurrences at the midnights
  // of their dates in the calendar zone, so one with a time (Exchange writes midnight in the
  // organiser's zone) names the date it has as written; read as an instant, it would miss its
  // occurrence wherever the calendar zone is another.
  std::optional<std::int64_t> recurrence_ms(const EventLines& e, const std::string& uid) const {
    const std::optional<DateValue> rid = date_property(e, EventField::recurrence_id);
    if (!rid) return std::nullopt;
    if (!rid->is_date()) {
      const auto master = masters_.find(uid);
      if (master != masters_.end() && master->second.all_day_days) return ctx_.midnight(rid->wall.date);
    }
    return ctx_.occurrence_instant(*rid);
  }

  // The title of the i-th VEVENT, worked out once for the masters pass and the events pass.
  const std::string& title(std::size_t i) {
    if (!titles_[i]) titles_[i] = title_of(feed_.events[i]);
    return *titles_[i];
  }

  void read_master(std::size_t i) {
    const EventLines& e = feed_.events[i];
    if (e.is_override()) return;
    const std::string id = uid_of(e);
    if (id.empty()) return;
    master_uids_.insert(id);
    if (is_cancelled(e)) return;
    Master& m = masters_[id];
    m = Master{};  // a later master replaces all of an earlier one's entry
    m.title = title(i);
    const std::optional<DateValue> start = date_property(e, EventField::dtstart);
    if (!start) return;
    if (start->is_date()) {
      m.all_day_days = ctx_.all_day_span(e, *start);
    } else if (const std::optional<std::int64_t> start_ms = ctx_.instant(*start)) {
      m.duration_ms = ctx_.end_of(e, *start, *start_ms) - *start_ms;
    }
  }

  // An override with a line or a start that cannot be read is dropped whole: the occurrence it
  // names stays as its series has it, rather than keep its old time with the new title, or
  // show twice.
  void read_override(const EventLines& e) {
    if (!e.is_override() || e.unreadable_line) return;
    InstanceOverride o;
    o.uid = uid_of(e);
    if (o.uid.empty()) return;
    const std::optional<std::int64_t> rid = recurrence_ms(e, o.uid);
    if (!rid) return;
    o.recurrence_ms = *rid;
    const std::optional<DateValue> start = date_property(e, EventField::dtstart);
    if (e.field(EventField::dtstart) && !start) return;
    if (start) {
      o.all_day = start->is_date();
      o.date = start->wall.date;
      if (o.all_day) {
        if (const std::optional<EventTimes> t = ctx_.all_day_times(start->wall.date, 1, kDayMs)) {
          o.start_ms = t->start_ms;
          o.alarm_ms = t->alarm_ms;
        }
      } else {
        o.start_ms = ctx_.instant(*start);
        if (o.start_ms) o.alarm_ms = *o.start_ms;
      }
      if (!o.start_ms) return;
      if (o.start_ms && (e.field(EventField::dtend) || e.field(EventField::duration))) {
        o.end_ms = ctx_.end_of(e, *start, *o.start_ms);
      }
    }
    o.updated_ms = ctx_.updated_of(e);
    if (const std::optional<std::string> summary = summary_of(e); summary && !trimmed(*summary).empty()) {
      o.title = normalize_event_title(*summary);
    }
    o.cancelled = is_cancelled(e);
    o.sequence = sequence_of(e);
    OverrideSlots& slots = override_index_[o.uid];
    const auto [found, inserted] = slots.try_emplace(o.recurrence_ms, overrides_.size());
    if (inserted) {
      overrides_.push_back(std::move(o));
      return;
    }
    InstanceOverride& stored = overrides_[found->second];
    if (o.sequence > stored.sequence || (o.sequence == stored.sequence && o.updated_ms > stored.updated_ms)) {
      stored = std::move(o);
    }
  }

  // The overrides of a UID, looked up once for all the occurrences of its series.
  const OverrideSlots* overrides_of(const std::string& uid) const {
    const auto found = override_index_.find(uid);
    return found == override_index_.end() ? nullptr : &found->second;
  }

  const InstanceOverride* override_at(const OverrideSlots* slots, std::int64_t ms) const {
    if (!slots) return nullptr;
    const auto found = slots->find(ms);
    return found == slots->end() ? nullptr : &overrides_[found->second];
  }

  // The occurrences of the VEVENT's recurrence set inside the window, or nullopt when the set
  // cannot be built and the event stands for itself once.
  std::optional<std::vector<EventTimes>> expand(const EventLines& e, const DateValue& start, bool all_day,
                                                std::int64_t span_days, std::int64_t duration_ms, bool& too_many) {
    const std::optional<const TimeZone*> zone = ctx_.expansion_zone(start);
    if (!zone) return std::nullopt;
    RecurrenceSet set;
    set.start = start;
    set.zone = *zone;
    if (const IcalProperty* rule = e.field(EventField::rrule)) {
      Result<RecurrenceRule> parsed = parse_rrule(rule->value);
      if (!parsed) {
        trace_refused(e, parsed.error().text);
        return std::nullopt;
      }
      set.rule = std::move(*parsed);
    }
    const std::int64_t first = ceil_seconds(ctx_.window_first_ms);
    const std::int64_t last = ctx_.window_last_ms / 1000;
    auto [wall, inserted] = wall_windows_.try_emplace(*zone);
    if (inserted) wall->second = wall_window(*zone, first, last);
    const ZoneLookup zone_of = [this](std::string_view tzid) { return feed_zones_.find(tzid); };
    RecurrenceDates dates(set, first, last, wall->second, zone_of);
    for (std::uint32_t i = e.dates_begin; i < e.dates_end; ++i) {
      const DateLine& line = feed_.dates[i];
      const Status read = for_each_listed_date(feed_.property_of(line), [&](const DateValue& value) {
        if (line.exdate) {
          dates.add_exdate(value);
        } else {
          dates.add_rdate(value);
        }
      });
      if (!read) return std::nullopt;
    }
    // Every override can take away at most one occurrence, so a set with more than this many in
    // the window produces more events than the import allows.
    const std::size_t limit = kMaxImportedEvents + overrides_.size() + 1;
    // The instants of the window count; an all-day occurrence then starts at its date's
    // midnight as the calendar zone places it, and counts only when that midnight is in the
    // window too.
    OccurrenceFilter keep;
    if (all_day) {
      keep = [this](const Occurrence& o) {
        const std::optional<std::int64_t> midnight = ctx_.midnight(o.wall.date);
        return midnight && ctx_.in_window(*midnight);
      };
    }
    WorkBudget budget{kSeriesSteps, false, nullptr, &stop_};
    ExpansionWork work;
    work.budget = &budget;
    work.wall = &wall->second;
    const SetExpansion expansion = expand_recurrence_set(set, dates, limit, keep, work);
    if (expansion.refused) {  // over its budget too
      if (!stopped()) trace_refused(e, "more work than a series may take");
      return std::nullopt;
    }
    if (expansion.truncated) {
      too_many = true;
      return std::vector<EventTimes>{};
    }
    std::vector<EventTimes> out;
    out.reserve(expansion.occurrences.size());
    for (const Occurrence& o : expansion.occurrences) {
      EventTimes occ;
      if (all_day) {
        const std::optional<EventTimes> t = ctx_.all_day_times(o.wall.date, span_days, duration_ms);
        if (!t) continue;
        occ = *t;
      } else {
        occ.start_ms = o.unix_seconds * 1000;
        occ.end_ms = os::add_saturating(occ.start_ms, duration_ms);
        occ.alarm_ms = occ.start_ms;
      }
      out.push_back(occ);
    }
    return out;
  }

  // A series whose rule is refused has its first occurrence only; the trace says which, once,
  // by the digest of its UID: the feed's text stays out of it, and with it the link, which a
  // feed may hold anywhere. The reason is the rule reader's own, without the part it names.
  void trace_refused(const EventLines& e, std::string_view reason) {
    const std::string uid = uid_of(e);
    if (!refused_uids_.insert(uid).second) return;
    if (const std::size_t named = reason.find("unknown part"); named != std::string_view::npos) {
      reason = reason.substr(0, named + 12);
    }
    calendar::feed::trace(std::string("worker: ") + storage::calendar_source_name(ctx_.source) + " feed: series " +
                          os::sha256_hex(uid).substr(0, 16) + " has its first occurrence only: " + std::string(reason));
  }

  static std::int64_t ceil_seconds(std::int64_t ms) { return ms >= 0 ? (ms + 999) / 1000 : ms / 1000; }

  Status emit_event(std::size_t i) {
    const EventLines& e = feed_.events[i];
    if (is_cancelled(e)) return {};
    const std::string id = uid_of(e);
    if (id.empty()) return {};
    const bool has_master = master_uids_.contains(id);
    // Applied through its series, or dropped there.
    if (has_master && e.is_override()) return {};
    const std::string& event_title = title(i);
    const std::optional<DateValue> start = date_property(e, EventField::dtstart);
    if (!start) return {};
    const bool all_day = start->is_date();
    EventTimes first;
    if (all_day) {
      const std::optional<EventTimes> t = ctx_.all_day_times(start->wall.date, 1, kDayMs);
      if (!t) return {};
      first = *t;
    } else {
      const std::optional<std::int64_t> start_ms = ctx_.instant(*start);
      if (!start_ms) return {};
      first.start_ms = *start_ms;
      first.alarm_ms = *start_ms;
    }
    first.end_ms = ctx_.end_of(e, *start, first.start_ms);
    const std::int64_t duration_ms = first.end_ms - first.start_ms;
    const std::int64_t span_days = all_day ? ctx_.all_day_span(e, *start) : 1;
    const std::uint64_t updated = ctx_.updated_of(e);

    bool too_many = false;
    std::optional<std::vector<EventTimes>> occurrences = expand(e, *start, all_day, span_days, duration_ms, too_many);
    if (too_many) return make_error(expansion_message());
    if (!occurrences) occurrences = std::vector<EventTimes>{first};
    // Overrides belong to a series; an override without a master stands for itself and must
    // not find itself here, or it would vanish (it is no moved instance of anything either).
    const OverrideSlots* slots = has_master ? overrides_of(id) : nullptr;
    for (const EventTimes& occ : *occurrences) {
      if (!ctx_.in_window(occ.start_ms)) continue;
      std::string occurrence_title = event_title;
      std::uint64_t occurrence_updated = updated;
      const InstanceOverride* o = override_at(slots, occ.start_ms);
      if (o) {
        if (o->cancelled || o->start_ms) continue;
        if (o->title) occurrence_title = *o->title;
        occurrence_updated = o->updated_ms;
      }
      Status added = add(id, occ.start_ms, occ, all_day, std::move(occurrence_title), occurrence_updated);
      if (!added) return added;
    }
    return {};
  }

  Status emit_moved_instances() {
    for (const InstanceOverride& o : overrides_) {
      if (o.cancelled || !o.start_ms || !ctx_.in_window(*o.start_ms)) continue;
      const auto master = masters_.find(o.uid);
      if (master == masters_.end() || !master->second.title) continue;
      EventTimes occ;
      occ.start_ms = *o.start_ms;
      occ.alarm_ms = o.alarm_ms;
      if (o.end_ms) {
        occ.end_ms = *o.end_ms;
      } else if (o.all_day) {
        const std::int64_t days = master->second.all_day_days.value_or(1);
        const std::optional<EventTimes> t = ctx_.all_day_times(o.date, days, days * kDayMs);
        occ.end_ms = t ? t->end_ms : os::add_saturating(occ.start_ms, days * kDayMs);
      } else {
        occ.end_ms = os::add_saturating(occ.start_ms, master->second.duration_ms.value_or(0));
      }
      Status added = add(o.uid, o.recurrence_ms, occ, o.all_day, o.title.value_or(*master->second.title), o.updated_ms);
      if (!added) return added;
    }
    return {};
  }

  // `slot_ms` names the occurrence: its own start, or for a moved instance the start it had.
  Status add(const std::string& uid, std::int64_t slot_ms, const EventTimes& occ, bool all_day, std::string title,
             std::uint64_t updated_ms) {
    if (out_.size() >= kMaxImportedEvents) return make_error(expansion_message());
    CalendarEvent event;
    event.id = event_id(ctx_.source, uid, slot_ms);
    event.title = std::move(title);
    event.start_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, occ.start_ms));
    event.end_ms = std::max(event.start_ms, static_cast<std::uint64_t>(std::max<std::int64_t>(0, occ.end_ms)));
    event.all_day = all_day;
    event.alarm_at_ms = static_cast<std::uint64_t>(std::max<std::int64_t>(0, occ.alarm_ms));
    event.source = ctx_.source;
    std::string& provider_id = event.provider_event_id.emplace();
    provider_id.reserve(uid.size() + 21);
    provider_id += uid;
    provider_id += '|';
    provider_id += std::to_string(slot_ms);
    event.updated_at_ms = updated_ms;
    out_.push_back(std::move(event));
    return {};
  }

  const FeedLines& feed_;
  FeedZones feed_zones_;
  const std::atomic<bool>& stop_;
  FeedContext ctx_;
  std::unordered_set<std::string> master_uids_;
  std::unordered_map<std::string, Master> masters_;
  std::vector<InstanceOverride> overrides_;         // in the order their slots first appeared
  std::vector<std::optional<std::string>> titles_;  // by VEVENT
  std::unordered_map<std::string, OverrideSlots> override_index_;
  std::vector<CalendarEvent> out_;
  std::unordered_map<const TimeZone*, WallWindow> wall_windows_;  // by the zone series expand in
  std::unordered_set<std::string> refused_uids_;                  // traced once each
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Parses inside `text`, which holds the views the import reads.
Result<std::vector<CalendarEvent>> import_text(std::span<char> text, CalendarSource source, std::uint64_t now_ms,
                                               const std::atomic<bool>& stop) {
  FeedLines feed(text.data(), kMaxFeedEvents);
  const Status read = read_ical(text, feed);
  if (!read) return make_error("Could not parse calendar feed: " + read.error().text);
  // Only the count: a skipped line may hold anything, the feed's link included.
  if (feed.skipped_lines > 0) {
    calendar::feed::trace(std::string("worker: ") + storage::calendar_source_name(source) + " feed: skipped " +
                          std::to_string(feed.skipped_lines) + " content lines that could not be read");
  }
  return FeedImport(feed, source, now_ms, stop).run();
}

}  // namespace

Result<std::vector<CalendarEvent>> import_calendar_feed(std::string_view text, CalendarSource source,
                                                        std::uint64_t now_ms, const std::atomic<bool>& stop) {
  if (text.size() > kMaxFeedBytes) return make_error("Calendar feed exceeded 8 MB.");
  // The parser unfolds in the text it reads.
  std::string copy(text);
  return import_calendar_feed_in_place(std::span<char>(copy), source, now_ms, stop);
}

// Windows zone names are read as their IANA zones wherever a zone is looked up (resolve_zone),
// for every TZID and X-WR-TIMEZONE alike, so the text needs no rewriting: a copy of it had
// cost an Outlook feed more than the rest of its import.
Result<std::vector<CalendarEvent>> import_calendar_feed_in_place(std::span<char> text, CalendarSource source,
                                                                 std::uint64_t now_ms, const std::atomic<bool>& stop) {
  if (text.size() > kMaxFeedBytes) return make_error("Calendar feed exceeded 8 MB.");
  if (std::string_view(text.data(), text.size()).starts_with(kByteOrderMark)) {
    text = text.subspan(kByteOrderMark.size());
  }
  return import_text(text, source, now_ms, stop);
}

Result<std::vector<CalendarEvent>> import_calendar_feed_in_place(std::string text, CalendarSource source,
                                                                 std::uint64_t now_ms, const std::atomic<bool>& stop) {
  return import_calendar_feed_in_place(std::span<char>(text), source, now_ms, stop);
}

Result<std::vector<CalendarEvent>> import_calendar_feed(std::string_view text, CalendarSource source) {
  return import_calendar_feed(text, source, os::now_ms());
}

}  // namespace velmot::calendar::ical
