// Any bytes: parsing never crashes and its views stay inside the document; the date values,
// rules and recurrence expansion of whatever parses never crash and yield ordered occurrences.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calendar/ical/ical_date.h"
#include "calendar/ical/ical_parser.h"
#include "calendar/ical/rrule.h"
#include "calendar/ical/rrule_expand.h"

namespace {

using namespace velmot::calendar::ical;
using namespace velmot::calendar::zones;

void check_inside(std::string_view view, const std::string& buffer) {
  // An empty view may point anywhere, even to null, so its position says nothing.
  if (view.empty()) return;
  // The end may equal the buffer's end, since a view can reach up to the last byte.
  if (view.data() < buffer.data() || view.data() + view.size() > buffer.data() + buffer.size()) std::abort();
}

// Calls itself for nested components, so the depth of the recursion is the depth of nesting the
// parser let through.
void visit(const IcalComponent& c, const std::string& buffer) {
  check_inside(c.name, buffer);
  for (const IcalProperty& p : c.properties) {
    if (p.name.empty()) std::abort();
    check_inside(p.name, buffer);
    check_inside(p.value, buffer);
    for (const IcalParameter& param : p.parameters) {
      check_inside(param.name, buffer);
      for (std::string_view v : param.values) check_inside(v, buffer);
    }
    (void)date_value_of(p);
    (void)date_list_of(p);
    // Each value is tried as a rule whatever the property's name, so the input reaches the
    // expansion without having to spell that name.
    velmot::Result<RecurrenceRule> rule = parse_rrule(p.value);
    if (!rule) continue;
    RuleExpansion request;
    // A start on the 31st makes monthly rules meet months without that day.
    request.start = seconds_from_civil({{2024, 1, 31}, 9, 30, 0});
    // The window opens 200 days after the start, on 18 August 2024, and closes 62 days later, on
    // 19 October, so the expansion has to pass over earlier occurrences.
    request.window_first = request.start + 200 * 86400;
    request.window_last = request.window_first + 62 * 86400;
    // Wall-clock seconds stand for Unix seconds unchanged, which keeps time zones out of this
    // check.
    request.to_unix = [](std::int64_t w) { return w; };
    WorkBudget budget{2'000'000};  // as an import bounds it, so no input runs for long
    request.budget = &budget;
    std::int64_t last = INT64_MIN;
    int produced = 0;
    (void)expand_rule(*rule, request, [&](std::int64_t w) {
      // Strictly rising order also rules out duplicates. The start itself is exempt from the
      // window, which it precedes.
      if (w <= last || (w != request.start && (w < request.window_first || w > request.window_last))) std::abort();
      last = w;
      return ++produced < 20000;
    });
  }
  for (const IcalComponent& child : c.components) visit(child, buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  velmot::Result<IcalDocument> doc = parse_ical(text);
  if (!doc) return 0;
  // Unfolding takes line folds out, so the text can shrink but not grow.
  if (doc->unfolded->size() > size) std::abort();
  for (const IcalComponent& c : doc->components) visit(c, *doc->unfolded);
  return 0;
}
