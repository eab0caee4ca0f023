// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#include <atomic>
#include <string>

#include "os/os.h"
#include "os/path.h"

namespace velmot::test_support {

// Empties a folder before removing it, going into subfolders first. Failures are ignored, so one
// entry that stays does not stop the rest, and a path that cannot be listed still gets its removal
// attempt.
inline void remove_tree(const std::string& path) {
  if (Result<std::vector<os::DirEntry>> entries = os::list_directory(path); entries.ok()) {
    for (const os::DirEntry& e : *entries) {
      const std::string child = os::path_join(path, e.name);
      if (e.is_directory) {
        remove_tree(child);
      } else {
        (void)os::remove_file(child);
      }
    }
  }
  (void)os::remove_directory(path);
}

class TempDir {
 public:
  TempDir() {
    static std::atomic<unsigned> counter{0};
    std::string base;
    // The first variable that is set and not empty wins: with TMPDIR set to "", TEMP is tried
    // next.
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
      os::EnvValue v = os::get_env(name);
      if (v.kind == os::EnvKind::set && !v.value.empty()) {
        base = v.value;
        break;
      }
    }
    if (base.empty()) base = os::kPathSeparator == '/' ? "/tmp" : ".";
    // The counter keeps two folders made in the same millisecond apart, the process id those of
    // test programs running side by side.
    path_ = os::path_join(base, "velmot-test-" + std::to_string(os::process_id()) + "-" + std::to_string(os::now_ms()) +
                                    "-" + std::to_string(counter++));
    (void)os::create_directories(path_);
  }
  // A copy would remove the same folder a second time, while the other object may still use it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() { remove_tree(path_); }

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return os::path_join(path_, name); }

 private:
  std::string path_;
};

}  // namespace velmot::test_support
