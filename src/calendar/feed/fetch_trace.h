// The sink for the calendar subsystem's diagnostic trace lines ("worker:", "fetch:", "settings:").
// The product keeps nothing: without an installed sink every line is dropped. No line handed
// here may contain a feed link or its path.
#pragma once

#include <string_view>

namespace velmot::calendar::feed {

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // Called from any thread.
  virtual void write(std::string_view line) = 0;
};

void trace(std::string_view line);

// Installs `sink` (nullptr: drop every line) and returns the one it replaces. The sink must stay
// alive until it is replaced.
TraceSink* set_trace_sink(TraceSink* sink);

}  // namespace velmot::calendar::feed
