/*
 * Decodes a title character by character and rebuilds it, in one pass, with its blanks collapsed.
 */
#include "calendar/ical/event_title.h"

#include "os/text.h"

namespace velmot::calendar::ical {

std::string normalize_event_title(std::string_view text) {
  std::string out;
  std::size_t counted = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = os::decode_utf8(text, pos);
    const bool control = cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F);
    if (control || os::is_white_space(cp)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    // Tested only for a character that is not blank, so blanks do not count; one written just
    // before the break is removed below.
    if (counted == kMaxTitleCharacters) break;
    os::append_utf8(out, cp);
    ++counted;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? std::string(kUntitledEvent) : out;
}

}  // namespace velmot::calendar::ical
