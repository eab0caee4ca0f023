// Collects the calendar trace lines written while it is alive.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/feed/fetch_trace.h"

namespace velmot::test_support {

class TraceCapture : public calendar::feed::TraceSink {
 public:
  TraceCapture() : previous_(calendar::feed::set_trace_sink(this)) {}
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  ~TraceCapture() override { calendar::feed::set_trace_sink(previous_); }

  void write(std::string_view line) override {
    const std::lock_guard<std::mutex> hold(mutex_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> lines() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
  }
  // Whether any captured line holds `text`; the lines themselves are never printed.
  bool any_line_contains(std::string_view text) const {
    for (const std::string& line : lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  calendar::feed::TraceSink* previous_;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace velmot::test_support
