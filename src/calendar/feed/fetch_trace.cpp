/*
 * Hands each trace line to the one installed sink through an atomic pointer, so sinks can be
 * exchanged while other threads are tracing.
 */
#include "calendar/feed/fetch_trace.h"

#include <atomic>

namespace velmot::calendar::feed {

namespace {
std::atomic<TraceSink*> installed{nullptr};
}  // namespace

void trace(std::string_view line) {
  if (TraceSink* sink = installed.load(std::memory_order_acquire)) sink->write(line);
}

TraceSink* set_trace_sink(TraceSink* sink) { return installed.exchange(sink, std::memory_order_acq_rel); }

}  // namespace velmot::calendar::feed
