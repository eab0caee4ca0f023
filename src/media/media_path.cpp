/*
 * Splits and joins path text without asking the file system. root_length measures the leading part
 * that names no file, components cuts the rest into ranges, and path_name and path_folder work
 * from the last of those ranges; the stem and extension functions start from path_name. Results
 * other than the joined path are views into the caller's text, so that text must outlive them.
 */
#include "media/media_path.h"

#include <vector>

namespace velmot::media {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Length of the root: "C:\" (3), "C:" (2), "\\server\share\" and "\\?\C:\" (the two leading
// separators and two components), "\" (1), or 0 for a relative path.
std::size_t root_length(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':' && is_ascii_letter(p[0])) {
    return (p.size() >= 3 && is_separator(p[2])) ? 3 : 2;
  }
  if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
    std::size_t i = 2;
    // Each round takes one component and the separator after it: "\\nas\music\a.mp3" gives 12, the
    // index of "a". A text that ends early, such as "\\nas", is all root.
    for (int part = 0; part < 2; ++part) {
      while (i < p.size() && !is_separator(p[i])) ++i;
      if (i < p.size()) ++i;
    }
    return i;
  }
  return (!p.empty() && is_separator(p[0])) ? 1 : 0;
}

struct Component {
  std::size_t begin;
  std::size_t end;
};

std::vector<Component> components(std::string_view p) {
  std::vector<Component> out;
  std::size_t i = root_length(p);
  while (i < p.size()) {
    std::size_t j = i;
    while (j < p.size() && !is_separator(p[j])) ++j;
    const std::string_view piece = p.substr(i, j - i);
    if (!piece.empty() && piece != ".") out.push_back({i, j});
    i = j + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string_view> path_name(std::string_view path) {
  const std::vector<Component> parts = components(path);
  if (parts.empty()) return std::nullopt;
  const std::string_view name = path.substr(parts.back().begin, parts.back().end - parts.back().begin);
  if (name == "..") return std::nullopt;
  return name;
}

std::optional<std::string_view> path_folder(std::string_view path) {
  const std::vector<Component> parts = components(path);
  if (parts.empty()) return std::nullopt;
  // Ends at the component before the last, so separators and "." parts between the two go as well:
  // "C:\a\.\b" gives "C:\a". With a single component the root is left: "C:\a" gives "C:\".
  const std::size_t end = parts.size() >= 2 ? parts[parts.size() - 2].end : root_length(path);
  return path.substr(0, end);
}

std::optional<std::string_view> name_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<std::string_view> path_stem_of(std::string_view path) {
  const std::optional<std::string_view> name = path_name(path);
  if (!name) return std::nullopt;
  const std::optional<std::string_view> extension = name_extension(*name);
  // The extra 1 is the dot: "a.tar.gz" gives 8 - 2 - 1 = 5 characters, "a.tar".
  return extension ? name->substr(0, name->size() - extension->size() - 1) : *name;
}

std::optional<std::string_view> path_extension_of(std::string_view path) {
  const std::optional<std::string_view> name = path_name(path);
  return name ? name_extension(*name) : std::nullopt;
}

std::optional<std::string_view> path_folder_name(std::string_view path) {
  const std::optional<std::string_view> folder = path_folder(path);
  if (!folder) return std::nullopt;
  return path_name(*folder);
}

std::string path_join_like(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // A bare "C:" gets no separator, since "C:x" is relative to the drive's current folder while
  // "C:\x" lies in its root.
  if (!out.empty() && !is_separator(out.back()) && !(out.size() == 2 && out[1] == ':')) {
    const std::size_t last = out.find_last_of("\\/");
    out.push_back(last == std::string::npos ? '\\' : out[last]);
  }
  out.append(name);
  return out;
}

}  // namespace velmot::media
