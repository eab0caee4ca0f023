// Paths as text, read with the rules of Windows in every build: "\" and "/" both separate, and
// a path may begin with a root: a drive ("C:\" or "C:"), a UNC or verbatim root
// ("\\server\share\", "\\?\C:\") or a single separator. A POSIX path reads the same way as long
// as its names hold no backslash. Empty and "." components are skipped, as the player and the
// shell produce paths that carry them.
#pragma once

#include <cstddef>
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
// The length of the root: 3 for "C:\", 2 for "C:", up to and with the separator after the
// share for "\\server\share\" (and "\\?\C:\"), 1 for "\", 0 for a relative path.
std::size_t path_root_length(std::string_view path);
// A drive letter with a root separator ("C:\"), a UNC path, or a device or verbatim path: two
// separators and then a name ("\\server\share", "\\.\pipe\x", "\\?\C:\x"). "C:name" and "\name"
// depend on the current drive or folder and are not absolute.
bool is_absolute_windows_path(std::string_view path);
// Joins with the separator `base` already uses (its last one), else the native one; none is
// added when `base` is empty, ends in a separator or is a bare drive ("C:").
std::string path_join(std::string_view base, std::string_view name);
// The last component; nothing for "", a root, or a last component of "..".
std::optional<std::string_view> path_file_name(std::string_view path);
// The path without its last component ("" for a bare name, the root for a name at the root);
// nothing for "" or a root.
std::optional<std::string_view> path_parent(std::string_view path);
// The name of the folder that holds the file, if that folder has a name.
std::optional<std::string_view> path_folder_name(std::string_view path);
// The text after the last dot of a file name; nothing when the name has no dot, when its only
// dot is its first character, and for "..".
std::optional<std::string_view> name_extension(std::string_view name);
// The file name without its last extension ("state.json" gives "state"; ".hidden" keeps its dot).
std::optional<std::string_view> path_stem(std::string_view path);
// The extension of the file name, without the dot.
std::optional<std::string_view> path_extension(std::string_view path);
// Replaces (or adds) the extension of the file name: ("state.json", "json.tmp") gives
// "state.json.tmp"; anything after the file name (a trailing separator) is dropped.
std::string path_with_extension(std::string_view path, std::string_view extension);

}  // namespace velmot::os
