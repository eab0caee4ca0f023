// Path text handling without the host's path type. On Windows both separators count and
// drive letters and UNC roots are understood; on POSIX only '/' separates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmot::os {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

bool is_path_separator(char c);
// Joins with the native separator unless `base` is empty or already ends in a separator.
std::string path_join(std::string_view base, std::string_view name);
// The folder that holds `path`: "" for a bare name ("state.json"), nullopt for a root or "".
std::optional<std::string> path_parent(std::string_view path);
// The last component ("" for a root or a path ending in a separator).
std::string_view path_file_name(std::string_view path);
// The file name without its last extension ("state.json" gives "state"; ".hidden" keeps its dot).
std::string_view path_stem(std::string_view path);
// The last extension without the dot, or "".
std::string_view path_extension(std::string_view path);
// Replaces (or adds) the extension of the file name: ("state.json", "json.tmp") -> "state.json.tmp".
std::string path_with_extension(std::string_view path, std::string_view extension);

}  // namespace velmot::os
