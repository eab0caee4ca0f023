// A trace sink that keeps the calendar trace lines in one file, for tests and for support: it is
// installed only when VELMOT_TRACE_FILE names the file. The lines never hold a feed link.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "calendar/feed/fetch_trace.h"

namespace velmot::calendar::feed {

// Past this size the file starts afresh, so a program left running for weeks keeps a small file.
inline constexpr std::uint64_t kTraceFileCap = 4u << 20;

class TraceFileSink : public TraceSink {
 public:
  explicit TraceFileSink(std::string path, std::uint64_t cap = kTraceFileCap)
      : path_(std::move(path)), cap_(cap) {}
  // Appends the line and a line break. The first line of the sink starts the file afresh, as
  // does one that would take it past the cap; a failed write is ignored.
  void write(std::string_view line) override;

 private:
  std::string path_;
  std::uint64_t cap_;
  std::mutex mutex_;
  bool started_ = false;     // the file was started afresh by this sink
  std::uint64_t size_ = 0;   // bytes this sink has written since then
};

// The sink named by VELMOT_TRACE_FILE, installed; null when the variable is not set. Uninstall
// it (set_trace_sink(nullptr)) before it goes.
std::unique_ptr<TraceFileSink> install_trace_file_from_environment();

}  // namespace velmot::calendar::feed
