/*
 * Writes the alarm tone for one level as WAV bytes, after a strict check of the number.
 */
#include "command.h"

#include <charconv>
#include <string>

#include "alarm/alarm_tone.h"

VELMOT_INSPECT_COMMAND(tone, "tone LEVEL", "write the alarm tone WAV for a tone level (0 to 255) to standard output") {
  unsigned level = 0;
  const std::string& text = args.size() == 1 ? args[0] : std::string();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), level);
  // Parsing stops at the first non-digit, so the end check refuses "12x"; 300 parses well and
  // needs the range check.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || level > 255) {
    velmot::inspect::write_stderr_line("tone: LEVEL must be a number from 0 to 255");
    return 2;
  }
  velmot::inspect::write_stdout(velmot::alarm::alarm_tone_wav(static_cast<std::uint8_t>(level)));
  return 0;
}
