// The control messages a test sends to the stand-in player: WM_COPYDATA with this tag and a
// command of words separated by line feeds, such as "state\n1" or "open\nC:\x.mkv\n/seek=...".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmot::fake_player {

inline constexpr std::uintptr_t kControlMessageTag = 0x464B5050;  // "FKPP"

inline std::string join_control(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text.push_back('\n');
    text += word;
  }
  return text;
}

inline std::vector<std::string> split_control(std::string_view text) {
  std::vector<std::string> words;
  for (;;) {
    const std::size_t end = text.find('\n');
    words.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return words;
    text.remove_prefix(end + 1);
  }
}

}  // namespace velmot::fake_player
