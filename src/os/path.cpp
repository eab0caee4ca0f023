/*
 * Takes paths apart and rebuilds them purely as text, without asking the file system. The root is
 * measured first, then one scan finds the last two components, and the file name and parent are
 * cut from those; folder name, stem and extension build on these two. Functions that return a view
 * point into the caller's text, which must outlive the result.
 */
#include "os/path.h"

namespace velmot::os {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Offsets into the scanned path, with end one past the last character.
struct Component {
  std::size_t begin;
  std::size_t end;
};

// The last two components after the root, skipping empty and "." ones; `count` says how many
// were found (0, 1 or 2).
struct LastComponents {
  Component last{};
  Component before{};
  int count = 0;
};

LastComponents last_components(std::string_view p) {
  LastComponents out;
  std::size_t i = path_root_length(p);
  while (i < p.size()) {
    std::size_t j = i;
    while (j < p.size() && !is_path_separator(p[j])) ++j;
    const std::string_view piece = p.substr(i, j - i);
    if (!piece.empty() && piece != ".") {
      // Shifts a window of two along the path. "C:\a\.\b" ends with "a" at 3 to 4 in before, "b"
      // at 7 to 8 in last, and count 2.
      out.before = out.last;
      out.last = {i, j};
      if (out.count < 2) ++out.count;
    }
    i = j + 1;
  }
  return out;
}

}  // namespace

bool is_path_separator(char c) { return c == '\\' || c == '/'; }

std::size_t path_root_length(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':' && is_ascii_letter(p[0])) {
    return (p.size() >= 3 && is_path_separator(p[2])) ? 3 : 2;
  }
  if (p.size() >= 2 && is_path_separator(p[0]) && is_path_separator(p[1])) {
    std::size_t i = 2;
    // Passes the server and then the share, each with its separator: "\\srv\share\x" gives 12.
    // Text that ends early is all root, so "\\srv" gives 5.
    for (int part = 0; part < 2; ++part) {
      while (i < p.size() && !is_path_separator(p[i])) ++i;
      if (i < p.size()) ++i;
    }
    return i;
  }
  return (!p.empty() && is_path_separator(p[0])) ? 1 : 0;
}

bool is_absolute_windows_path(std::string_view path) {
  // The colon test matters because "\\a" also has a root of length 3.
  const bool drive = path_root_length(path) == 3 && path[1] == ':';
  const bool double_separator =
      path.size() >= 3 && is_path_separator(path[0]) && is_path_separator(path[1]) && !is_path_separator(path[2]);
  return drive || double_separator;
}

std::string path_join(std::string_view base, std::string_view name) {
  std::string out(base);
  // A bare drive gets no separator, since "C:" and "x" must give "C:x" and not a path at the root.
  if (!out.empty() && !is_path_separator(out.back()) && !(out.size() == 2 && out[1] == ':')) {
    const std::size_t last = out.find_last_of("\\/");
    out.push_back(last == std::string::npos ? kPathSeparator : out[last]);
  }
  out.append(name);
  return out;
}

std::optional<std::string_view> path_file_name(std::string_view path) {
  const LastComponents parts = last_components(path);
  if (parts.count == 0) return std::nullopt;
  const std::string_view name = path.substr(parts.last.begin, parts.last.end - parts.last.begin);
  if (name == "..") return std::nullopt;
  return name;
}

std::optional<std::string_view> path_parent(std::string_view path) {
  const LastComponents parts = last_components(path);
  if (parts.count == 0) return std::nullopt;
  // Cutting at the end of the component before also drops repeated separators: "a//b" gives "a".
  return path.substr(0, parts.count == 2 ? parts.before.end : path_root_length(path));
}

std::optional<std::string_view> path_folder_name(std::string_view path) {
  const std::optional<std::string_view> folder = path_parent(path);
  if (!folder) return std::nullopt;
  return path_file_name(*folder);
}

std::optional<std::string_view> name_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A final dot counts: "a." has an empty extension, which differs from having none.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<std::string_view> path_stem(std::string_view path) {
  const std::optional<std::string_view> name = path_file_name(path);
  if (!name) return std::nullopt;
  const std::optional<std::string_view> extension = name_extension(*name);
  return extension ? name->substr(0, name->size() - extension->size() - 1) : *name;
}

std::optional<std::string_view> path_extension(std::string_view path) {
  const std::optional<std::string_view> name = path_file_name(path);
  return name ? name_extension(*name) : std::nullopt;
}

std::string path_with_extension(std::string_view path, std::string_view extension) {
  const std::optional<std::string_view> name = path_file_name(path);
  const std::optional<std::string_view> stem = path_stem(path);
  // The pointer difference is valid because name is a view into path; it gives the length of the
  // folder part to keep.
  std::string out(path.substr(0, name ? static_cast<std::size_t>(name->data() - path.data()) : path.size()));
  if (stem) out.append(*stem);
  if (!extension.empty()) {
    out.push_back('.');
    out.append(extension);
  }
  return out;
}

}  // namespace velmot::os
