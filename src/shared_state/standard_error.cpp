/*
 * Joins text and line feed first, so a single write carries both, then flushes.
 */
#include "shared_state/standard_error.h"

#include <cstdio>
#include <string>

namespace velmot::shared_state {

void write_standard_error_line(std::string_view line) {
  const std::string text = std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace velmot::shared_state
