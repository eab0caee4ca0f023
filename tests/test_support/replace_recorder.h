// Steps for os::replace_file that note every call and then do the real step, so a test sees
// which files a writer replaced, in which order, and whether it flushed.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_replace.h"
#include "os/os.h"

namespace velmot::test_support {

struct ReplaceCall {
  std::string step;  // "write" or "move"
  std::string path;  // the written file, or the move's source
  std::string to;    // the move's target
  bool flush = false;
  bool operator==(const ReplaceCall&) const = default;
  friend void PrintTo(const ReplaceCall& c, std::ostream* out) {
    *out << c.step << "(" << c.path << (c.to.empty() ? "" : " -> " + c.to) << (c.flush ? ", flushed" : "") << ")";
  }
};

inline std::vector<ReplaceCall>& replace_calls() {
  static std::vector<ReplaceCall> calls;
  return calls;
}

// Clears the record and returns the recording steps.
inline os::ReplaceSteps recording_replace_steps() {
  replace_calls().clear();
  return {
      [](const std::string& path, std::string_view bytes, bool flush) {
        replace_calls().push_back({"write", path, "", flush});
        return os::write_file(path, bytes, flush);
      },
      [](const std::string& from, const std::string& to) {
        replace_calls().push_back({"move", from, to, false});
        return os::move_file_replace(from, to);
      },
  };
}

// The two calls of one flushed replace of `target` through `temporary`.
inline std::vector<ReplaceCall> flushed_replace(const std::string& temporary, const std::string& target) {
  return {{"write", temporary, "", true}, {"move", temporary, target, false}};
}

}  // namespace velmot::test_support
