// Python's wave module reads the tone as a standard WAV reader would, and an independent
// synthesis of the same pattern checks every sample.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "alarm/alarm_tone.h"
#include "os/os.h"
#include "test_support/temp_dir.h"

namespace velmot::alarm {
namespace {

// The synthesis is repeated with every step rounded to single precision (rounding a double
// result of these operations to single gives the single-precision result), sample for sample.
constexpr const char* kReader = R"(
import math, struct, sys, wave
def f32(x): return struct.unpack('<f', struct.pack('<f', x))[0]
w = wave.open(sys.argv[1], 'rb')
frames = w.readframes(w.getnframes())
print(w.getnchannels(), w.getframerate(), w.getsampwidth() * 8, w.getnframes() / w.getframerate())
gain = f32(int(sys.argv[2]) / 100)
worst = 0
for i, (s,) in enumerate(struct.iter_unpack('<h', frames)):
    t = f32(i / 22050)
    want = 0
    if f32(math.fmod(t, 0.5)) < f32(0.32):
        f = 880 if math.fmod(t, 1.0) < 0.5 else 660
        v = f32(math.sin(f32(f32(t * f) * f32(6.2831855))))
        want = int(max(-32768, min(32767, f32(f32(f32(v * f32(0.72)) * gain) * 32767))))
    worst = max(worst, abs(s - want))
print('exact' if worst == 0 else 'off by %d' % worst)
)";

std::string run_reader(const std::string& script, const std::string& wav, int level) {
  const std::string command = "python3 " + script + " " + wav + " " + std::to_string(level);
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

TEST(AlarmToneOracle, PythonWaveReadsMono22050Hz16BitTwoSeconds) {
  test_support::TempDir dir;
  const std::string script = dir.file("reader.py");
  ASSERT_TRUE(os::write_file(script, kReader, false).ok());
  for (int level : {1, 70, 100}) {
    const std::string wav = dir.file("tone.wav");
    ASSERT_TRUE(os::write_file(wav, alarm_tone_wav(static_cast<std::uint8_t>(level)), false).ok());
    EXPECT_EQ(run_reader(script, wav, level), "1 22050 16 2.0\nexact\n") << level;
  }
}

}  // namespace
}  // namespace velmot::alarm
