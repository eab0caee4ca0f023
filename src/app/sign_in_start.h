// Whether Windows starts this copy of velmot.exe when the user signs in. Two registry values
// decide it: the command line under HKCU\Software\Microsoft\Windows\CurrentVersion\Run, and the
// switch that Task Manager and Settings > Apps > Startup keep for it under
// ...\Explorer\StartupApproved\Run, which can turn the entry off without removing it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmot::app {

// The value's name under both keys.
inline constexpr std::string_view kSignInValueName = "Velmot";

// The Run command line for `exe_path`: the path in quotes, so that a path with spaces starts it.
std::string sign_in_run_command(std::string_view exe_path);

// The program a Run command line starts: the quoted part, or the whole line (trimmed) when it is
// not quoted.
std::string_view run_command_program(std::string_view command);

// Whether a StartupApproved value (its raw bytes) turns the entry off: Windows marks a disabled
// entry with an odd first byte (3, or 7 for some entries) and an enabled one with an even byte.
bool startup_approval_turned_off(std::string_view approval);
// What Task Manager writes when it turns an entry on: 2, then an unset time.
std::string startup_approval_on();

// Checked only when the Run value exists, starts `exe_path` (Windows compares paths without
// regard to case) and the StartupApproved switch, if present, has not turned it off.
bool sign_in_start_checked(const std::optional<std::string>& run_command,
                           const std::optional<std::string>& approval, std::string_view exe_path);

}  // namespace velmot::app
