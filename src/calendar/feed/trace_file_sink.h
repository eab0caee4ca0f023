// A trace sink that keeps the calendar trace lines in one file, for tests and for support: it is
// installed only when VELMOT_TRACE_FILE names the file. The lines never hold a feed link.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "calendar/feed/fetch_trace.h"

namespace velmot::calendar::feed {

class TraceFileSink : public TraceSink {
 public:
  explicit TraceFileSink(std::string path) : path_(std::move(path)) {}
  // Rewrites the whole file with every line so far, one per line; a failed write is ignored.
  void write(std::string_view line) override;

 private:
  std::string path_;
  std::mutex mutex_;
  std::string lines_;
};

// The sink named by VELMOT_TRACE_FILE, installed; null when the variable is not set. Uninstall
// it (set_trace_sink(nullptr)) before it goes.
std::unique_ptr<TraceFileSink> install_trace_file_from_environment();

}  // namespace velmot::calendar::feed
