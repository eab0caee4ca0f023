// Windows paths as text: drive letters ("C:\", "C:"), UNC roots ("\\server\share\"), and both
// "\" and "/" as separators, with the same answers in every build. Empty components and "."
// components are skipped, as the player and the shell produce paths that may carry them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmot::media {

// The last component, or nothing for a root, an empty path or a last component of "..".
std::optional<std::string_view> path_name(std::string_view path);
// The path without its last component ("" for a bare name), or nothing for a root or "".
std::optional<std::string_view> path_folder(std::string_view path);
// The text after the last dot of a file name; nothing when the name has no dot, when its only
// dot is its first character, and for "..".
std::optional<std::string_view> name_extension(std::string_view name);
// The name without its last extension; a name whose only dot is its first character keeps it.
std::optional<std::string_view> path_stem_of(std::string_view path);
// The text after the last dot of the name, if the name has an extension.
std::optional<std::string_view> path_extension_of(std::string_view path);
// The name of the folder that holds the file, if that folder has a name.
std::optional<std::string_view> path_folder_name(std::string_view path);
// Joins a folder and a name with the separator the folder itself uses ("\" when it has none).
std::string path_join_like(std::string_view folder, std::string_view name);

}  // namespace velmot::media
