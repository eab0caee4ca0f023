#include "calendar/zones/local_mapping.h"

#include <vector>

namespace velmot::calendar::zones {

namespace {

constexpr std::int64_t kScanStep = 3 * 3600;

}  // namespace

// The offsets in effect around the wall time form segments [start, next start); a wall time maps
// to `wall - offset` for every segment that contains that instant. With none, it lies in the gap
// that a transition opened.
LocalMapping map_local_time(const CivilDateTime& wall, const OffsetAt& offset_at,
                            const NextTransition& next_transition) {
  const std::int64_t w = seconds_from_civil(wall);
  const std::int64_t lo = w - kLocalSearchSeconds;
  const std::int64_t hi = w + kLocalSearchSeconds;

  struct Segment {
    std::int64_t start;
    std::int32_t offset;
  };
  std::vector<Segment> segments{{lo, offset_at(lo)}};
  for (std::int64_t from = lo;;) {
    const std::optional<std::int64_t> t = next_transition(from);
    // A zone that reads far instants as the nearest one it knows may answer with no progress.
    if (!t || *t <= from || *t > hi) break;
    const std::int32_t off = offset_at(*t);
    if (off != segments.back().offset) segments.push_back({*t, off});
    from = *t;
  }

  std::vector<std::int64_t> instants;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::int64_t t = w - segments[i].offset;
    const bool after_start = i == 0 || t >= segments[i].start;
    const bool before_end = i + 1 == segments.size() || t < segments[i + 1].start;
    if (after_start && before_end) instants.push_back(t);
  }
  if (instants.size() == 1) return {LocalKind::unique, instants[0], instants[0]};
  if (instants.size() > 1) return {LocalKind::repeated, instants.front(), instants.back()};

  for (std::size_t i = 1; i < segments.size(); ++i) {
    const std::int32_t before = segments[i - 1].offset;
    const std::int32_t after = segments[i].offset;
    if (w >= segments[i].start + before && w < segments[i].start + after) {
      return {LocalKind::skipped, w - before, w - after};
    }
  }
  // Unreachable for offsets within the search distance; read the wall time in the first offset.
  return {LocalKind::unique, w - segments[0].offset, w - segments[0].offset};
}

std::optional<std::int64_t> next_offset_change(std::int64_t after, const OffsetAt& offset_at) {
  const std::int32_t start = offset_at(after);
  for (std::int64_t step = kScanStep; step <= 2 * kLocalSearchSeconds + kScanStep; step += kScanStep) {
    if (offset_at(after + step) == start) continue;
    std::int64_t lo = after + step - kScanStep;  // same offset as `after`
    std::int64_t hi = after + step;              // changed
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (offset_at(mid) == start ? lo : hi) = mid;
    }
    return hi;
  }
  return std::nullopt;
}

LocalMapping map_local_time_from_offsets(const CivilDateTime& wall, const OffsetAt& offset_at) {
  const std::int64_t w = seconds_from_civil(wall);
  const std::int32_t before = offset_at(w - kLocalSearchSeconds);
  if (before == offset_at(w + kLocalSearchSeconds)) return {LocalKind::unique, w - before, w - before};
  return map_local_time(wall, offset_at, [&offset_at](std::int64_t t) { return next_offset_change(t, offset_at); });
}

}  // namespace velmot::calendar::zones
