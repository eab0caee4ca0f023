// The media watcher's cost against fake-potplayer.exe under Wine: one watcher pass that only
// samples (the open file already known), one search of the player's handles while it holds 200
// more, and velmot.exe's own CPU time over a minute with the player playing. Google Benchmark
// does not exist for this build, so the program times itself and prints medians of repeated runs.
//
//   watcher_bench_win32.exe [--runs N] [--cpu-runs N]     (scripts/bench runs it under Wine)
#include <windows.h>

#include <algorithm>
#include <optional>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_support_win32.h"
#include "e2e/fake_player_win32.h"
#include "media/media_watcher.h"
#include "media/playing_file_win32.h"
#include "media/potplayer_win32.h"
#include "os/os.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "shared_state/shared_state.h"
#include "storage/state_store.h"
#include "test_support/temp_dir.h"

namespace velmot::bench {
namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Microseconds per call of `body`, as the median of `runs` runs of `calls` calls.
template <class Body>
double time_per_call(int runs, int calls, Body body) {
  std::vector<double> per_call;
  for (int r = 0; r < runs; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) body();
    per_call.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls);
  }
  return median(per_call);
}

// The whole of a file that reports no size (the files of /proc).
std::string read_all(const std::wstring& path) {
  const os::UniqueHandle file = os::own_file_handle(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (file && ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

// CPU seconds (user and kernel) of the process running the program file `unique_name`. Wine
// reports no times for other processes (GetProcessTimes gives 0), so they are read from the
// Unix process behind it, found by the program file's name in its command line.
std::optional<double> cpu_seconds_of(const std::string& unique_name) {
  const Result<std::vector<os::DirEntry>> processes = os::list_directory("Z:\\proc");
  if (!processes) return std::nullopt;
  for (const os::DirEntry& entry : *processes) {
    if (entry.name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::wstring folder = L"Z:\\proc\\" + os::widen(entry.name);
    if (read_all(folder + L"\\cmdline").find(unique_name) == std::string::npos) continue;
    const std::string stat = read_all(folder + L"\\stat");
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) return std::nullopt;
    unsigned long long user = 0, system = 0;
    // Fields 14 and 15 (user and system time in clock ticks of 1/100 s) follow the state field.
    if (std::sscanf(stat.c_str() + after_name + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                    &system) != 2) {
      return std::nullopt;
    }
    return static_cast<double>(user + system) / 100.0;
  }
  return std::nullopt;
}

int run(int runs, int cpu_runs) {
  test_support::TempDir dir;
  const std::string media = dir.file("Show S01E02.mkv");
  if (!os::write_file(media, "frames", false).ok()) return 1;
  e2e::FakePlayer player(media, {"/handles=200", "/state=1"});
  if (!player.started()) {
    std::fprintf(stderr, "watcher_bench: the stand-in player did not start\n");
    return 1;
  }
  HWND window = player.window();
  const std::string title = "Show S01E02.mkv - PotPlayer";
  if (!media::resolve_playing_file(window, title)) {
    std::fprintf(stderr, "watcher_bench: the open file was not found\n");
    return 1;
  }
  const double resolution_us = time_per_call(runs, 5, [&] { (void)media::resolve_playing_file(window, title); });

  // A paused player whose file is known and recorded: the pass samples, identifies and
  // publishes, and neither searches the handles nor saves.
  Result<storage::StateStore> store = storage::open_store_in(dir.file("data"));
  if (!store) return 1;
  const shared_state::SharedStateHandle state = shared_state::make_shared_state(std::move(store).value());
  const media::WatchServices services = media::player_watch_services();
  media::WatcherMemory memory;
  memory.resolution_time_ms = services.monotonic_ms();
  media::watch_pass(*state, memory, services);
  const double pass_us = time_per_call(runs, 50, [&] {
    memory.resolution_time_ms = services.monotonic_ms();  // keeps the known path fresh
    media::watch_pass(*state, memory, services);
  });

  std::printf("watcher_pass_sample_only_median: %.1f us\n", pass_us);
  std::printf("resolve_playing_file_200_handles_median: %.1f us\n", resolution_us);

  if (cpu_runs > 0) {
    player.set_state(2);
    std::vector<double> cpu;
    for (int r = 0; r < cpu_runs; ++r) {
      test_support::TempDir profile_dir;
      const std::string name =
          "velmot-bench-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(r) + ".exe";
      const std::string copy = profile_dir.file(name);
      if (!CopyFileW(os::widen(e2e::velmot_executable()).c_str(), os::widen(copy).c_str(), FALSE)) return 1;
      e2e::VelmotProcess velmot(profile_dir.path(), e2e::VelmotProfile(profile_dir.file("LocalAppData")).environment(),
                                copy);
      HWND velmot_window = velmot.find_window(L"QuorlinMessageWindow", std::chrono::seconds(20));
      const std::optional<double> before = cpu_seconds_of(name);
      if (!velmot_window || !before) {
        std::fprintf(stderr, "watcher_bench: velmot.exe did not start or shows no CPU time\n");
        return 1;
      }
      Sleep(60'000);
      const std::optional<double> after = cpu_seconds_of(name);
      if (after) cpu.push_back(*after - *before);
      PostMessageW(velmot_window, WM_COMMAND, 1004, 0);
      velmot.wait_exit(std::chrono::seconds(20));
    }
    if (cpu.empty()) return 1;
    std::printf("velmot_cpu_seconds_per_60s_playing_median: %.3f s (of %d runs)\n", median(cpu), cpu_runs);
  }
  return 0;
}

}  // namespace
}  // namespace velmot::bench

int wmain(int argc, wchar_t** argv) {
  int runs = 9;
  int cpu_runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring option = argv[i];
    if (option == L"--runs") runs = std::max(1, _wtoi(argv[i + 1]));
    if (option == L"--cpu-runs") cpu_runs = std::max(0, _wtoi(argv[i + 1]));
  }
  return velmot::bench::run(runs, cpu_runs);
}
