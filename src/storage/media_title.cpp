#include "storage/media_title.h"

#include "os/path.h"
#include "os/text.h"

namespace velmot::storage {

namespace {

// What PotPlayer appends to its window title after the media name, applied in this order.
constexpr std::string_view kTitleMarkers[] = {" - PotPlayer", " - Daum PotPlayer", " | PotPlayer"};

// A drive root with its separator, a double backslash or double slash, or a single slash.
bool looks_like_path(std::string_view t) {
  const bool drive = os::path_root_length(t) == 3 && t[1] == ':';
  const bool unc = t.starts_with("\\\\") || t.starts_with("//");
  return drive || unc || t.starts_with('/');
}

}  // namespace

std::string_view last_path_component(std::string_view text) {
  if (!text.empty() && os::is_path_separator(text.back())) text.remove_suffix(1);
  std::size_t cut = text.size();
  while (cut > 0 && !os::is_path_separator(text[cut - 1])) --cut;
  return text.substr(cut);
}

std::string display_title(std::string_view text) {
  std::string_view t = os::trim_white_space(text);
  for (const std::string_view marker : kTitleMarkers) {
    if (const std::size_t at = t.rfind(marker); at != std::string_view::npos) t = t.substr(0, at);
  }
  // One pass of blanks, quotes and path can uncover more of them (a blank inside the quotes,
  // quotes around the last path component); they are removed until the text stays the same,
  // so cleaning a stored title again, as every start and every cloud copy does, keeps its key.
  // Each pass only shortens the text, so the loop ends.
  std::size_t before;
  do {
    before = t.size();
    t = os::trim_white_space(t);
    while (t.starts_with('"')) t.remove_prefix(1);
    while (t.ends_with('"')) t.remove_suffix(1);
    if (looks_like_path(t)) t = last_path_component(t);
  } while (t.size() != before);
  return std::string(t);
}

std::string settled_display_title(std::string_view text) {
  std::string settled = display_title(text);
  // Every pass that changes the text shortens it, so this ends.
  for (std::string next = display_title(settled); next != settled; next = display_title(settled)) {
    settled = std::move(next);
  }
  return settled;
}

}  // namespace velmot::storage
