// What a crash leaves beside state.json and what the next start learns from it: the dumps in
// the crashes folder, named by the time of the crash, and the time of the last clean end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"

namespace velmot::app {

inline constexpr std::string_view kCrashFolderName = "crashes";
inline constexpr std::size_t kKeptCrashDumps = 5;
// Beside state.json and not in it: a crash must not be able to take the state file with it.
inline constexpr std::string_view kCleanEndFileName = "clean-end.txt";
inline constexpr std::string_view kRestartedAfterCrash = "Velmot closed unexpectedly and was started again.";

// "velmot-20270104-182640-123.dmp": the crash's UTC time to the millisecond, so names sort by
// time. Made without the heap: it is made while the process is failing.
using CrashDumpName = std::array<char, 31>;  // NUL-terminated
CrashDumpName crash_dump_name(std::uint64_t unix_ms);
// The time in a name of crash_dump_name; nothing for any other name.
std::optional<std::uint64_t> crash_dump_time(std::string_view name);

// Whether the folder listing `names` holds a dump from after `clean_end_ms` (any dump when no
// clean end is known).
bool has_dump_after(const std::vector<std::string>& names, std::optional<std::uint64_t> clean_end_ms);

std::string crash_folder(const std::string& data_folder);

// Whether the data folder's crashes folder holds a dump newer than its last clean end: the
// program ended unexpectedly since and has not said so yet.
bool crashed_since_clean_end(const std::string& data_folder);
// Records `now_ms` as the last clean end; also after the crash has been told, so it is told once.
Status record_clean_end(const std::string& data_folder, std::uint64_t now_ms);

}  // namespace velmot::app
