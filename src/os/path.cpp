#include "os/path.h"

namespace velmot::os {

namespace {

// Length of the root: "C:\" or "C:" (3 or 2), "\\server\share\" (UNC), "\" or "/" (1), else 0.
std::size_t root_length(std::string_view p) {
#ifdef _WIN32
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    return (p.size() >= 3 && is_path_separator(p[2])) ? 3 : 2;
  }
  if (p.size() >= 2 && is_path_separator(p[0]) && is_path_separator(p[1])) {
    // \\server\share\ ; \\?\C:\ is treated the same way by taking two components.
    std::size_t i = 2;
    for (int part = 0; part < 2; ++part) {
      while (i < p.size() && !is_path_separator(p[i])) ++i;
      if (i < p.size()) ++i;
    }
    return i;
  }
#endif
  return (!p.empty() && is_path_separator(p[0])) ? 1 : 0;
}

}  // namespace

bool is_path_separator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

std::string path_join(std::string_view base, std::string_view name) {
  std::string out(base);
  if (!out.empty() && !is_path_separator(out.back()) && !(out.size() == 2 && out[1] == ':')) {
    out.push_back(kPathSeparator);
  }
  out.append(name);
  return out;
}

std::optional<std::string> path_parent(std::string_view path) {
  const std::size_t root = root_length(path);
  std::size_t end = path.size();
  while (end > root && is_path_separator(path[end - 1])) --end;
  if (end <= root) return std::nullopt;  // a root, or empty
  std::size_t cut = end;
  while (cut > root && !is_path_separator(path[cut - 1])) --cut;
  std::size_t parent_end = cut;
  while (parent_end > root && is_path_separator(path[parent_end - 1])) --parent_end;
  if (parent_end == 0 && root == 0) return std::string();  // a relative name: its parent is ""
  return std::string(path.substr(0, parent_end == 0 ? root : parent_end));
}

std::string_view path_file_name(std::string_view path) {
  const std::size_t root = root_length(path);
  if (path.size() <= root || is_path_separator(path.back())) return {};
  std::size_t cut = path.size();
  while (cut > root && !is_path_separator(path[cut - 1])) --cut;
  return path.substr(cut);
}

std::string_view path_stem(std::string_view path) {
  const std::string_view name = path_file_name(path);
  if (name == "..") return name;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

std::string_view path_extension(std::string_view path) {
  const std::string_view name = path_file_name(path);
  if (name == "..") return {};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

std::string path_with_extension(std::string_view path, std::string_view extension) {
  const std::string_view name = path_file_name(path);
  const std::string_view stem = path_stem(path);
  std::string out(path.substr(0, path.size() - name.size()));
  out.append(stem);
  if (!extension.empty()) {
    out.push_back('.');
    out.append(extension);
  }
  return out;
}

}  // namespace velmot::os
