/*
 * Writes trace lines to one file and counts their bytes to know when to start it over.
 */
#include "calendar/feed/trace_file_sink.h"

#include "os/os.h"

namespace velmot::calendar::feed {

void TraceFileSink::write(std::string_view line) {
  std::string text(line);
  text += '\n';
  const std::lock_guard<std::mutex> hold(mutex_);
  // With a cap of 10 and 8 bytes written, "ab" and its line break make 11, so the file restarts
  // and size_ becomes 3.
  if (!started_ || size_ + text.size() > cap_) {
    // A failed start changes no state, so the next line tries again.
    if (!os::write_file(path_, text, false)) return;
    started_ = true;
    size_ = text.size();
  } else if (os::append_file(path_, text)) {
    size_ += text.size();
  }
}

std::unique_ptr<TraceFileSink> install_trace_file_from_environment() {
  const os::EnvValue path = os::get_env("VELMOT_TRACE_FILE");
  if (path.kind != os::EnvKind::set || path.value.empty()) return nullptr;
  auto sink = std::make_unique<TraceFileSink>(path.value);
  set_trace_sink(sink.get());
  return sink;
}

}  // namespace velmot::calendar::feed
