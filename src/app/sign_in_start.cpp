/*
 * Works purely on registry values passed in as arguments, and builds the values to be written.
 * sign_in_start_checked takes the program out of the Run command, compares it with the
 * executable's path and lets the approval bytes veto a match.
 */
#include "app/sign_in_start.h"

#include "os/text.h"

namespace velmot::app {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Windows paths compare without regard to case and with either separator.
std::string comparable_path(std::string_view path) {
  std::string folded = os::ascii_lower(path);
  for (char& c : folded) {
    if (c == '/') c = '\\';
  }
  return folded;
}

}  // namespace

std::string sign_in_run_command(std::string_view exe_path) { return "\"" + std::string(exe_path) + "\""; }

std::string_view run_command_program(std::string_view command) {
  while (!command.empty() && is_blank(command.front())) command.remove_prefix(1);
  if (!command.empty() && command.front() == '"') {
    command.remove_prefix(1);
    // Arguments after the closing quote are dropped; without a closing quote, find gives npos and
    // the rest is returned.
    return command.substr(0, command.find('"'));
  }
  while (!command.empty() && is_blank(command.back())) command.remove_suffix(1);
  return command;
}

bool startup_approval_turned_off(std::string_view approval) {
  return !approval.empty() && (static_cast<unsigned char>(approval.front()) & 1u) != 0;
}

// Twelve bytes in all, built with explicit lengths because a plain literal would end at its first
// NUL.
std::string startup_approval_on() { return std::string("\x02", 1) + std::string(11, '\0'); }

bool sign_in_start_checked(const std::optional<std::string>& run_command,
                           const std::optional<std::string>& approval, std::string_view exe_path) {
  // An empty path is refused because it would equal the program of an empty command.
  if (!run_command || exe_path.empty()) return false;
  if (comparable_path(run_command_program(*run_command)) != comparable_path(exe_path)) return false;
  return !(approval && startup_approval_turned_off(*approval));
}

}  // namespace velmot::app
