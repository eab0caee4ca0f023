// Encoding, decoding and saving a large state: 5,000 media items, 10,000 calendar events and
// 10,000 tombstones.
#include <benchmark/benchmark.h>

#include <string>

#include "os/os.h"
#include "os/path.h"
#include "storage/app_data_json.h"
#include "storage/atomic_file.h"
#include "storage/state_store.h"
#include "test_support/temp_dir.h"

namespace velmot::storage {
namespace {

// Fixed times and counters make up every value, so each run measures the same document. The map
// keys must stay distinct, or the counts would shrink: each media key and event id carries its own
// `i`.
AppData large_state() {
  AppData d;
  d.updated_at_ms = 1'700'000'000'000;
  for (int i = 0; i < 5000; ++i) {
    MediaProgress m;
    const bool episode = i % 2 == 0;
    // Even `i` gives an episode and odd `i` a chapter: 250 becomes "show:series 2:s01e50", 251
    // becomes "audio:book 12:chapter 251".
    m.key = episode ? "show:series " + std::to_string(i / 100) + ":s01e" + std::to_string(i % 100)
                    : "audio:book " + std::to_string(i / 20) + ":chapter " + std::to_string(i);
    m.title = episode ? "Series " + std::to_string(i / 100) : "Book " + std::to_string(i / 20);
    if (episode)
      m.episode = EpisodeInfoSerde{m.title, 1, static_cast<std::uint16_t>(i % 100)};
    else
      m.book_group = m.title;
    m.file_path = "C:\\Users\\someone\\Videos\\Library\\" + m.title + "\\File " + std::to_string(i) + ".mkv";
    m.poster_path = "C:\\Users\\someone\\Videos\\Library\\" + m.title + "\\poster.jpg";
    m.position_ms = 1'234'567 + i;
    m.duration_ms = 2'700'000;
    m.updated_at_ms = d.updated_at_ms - i;
    d.media[m.key] = m;
  }
  for (int i = 0; i < 10000; ++i) {
    CalendarEvent e;
    e.id = "outlook:" + os::sha256_hex(std::to_string(i)).substr(0, 40) + ":" + std::to_string(i);
    e.title = "Meeting number " + std::to_string(i) + " with \"quotes\"";
    // The `ull` suffix keeps the product out of `int`, which would overflow from i = 597
    // (2,149,200,000).
    e.start_ms = d.updated_at_ms + i * 3'600'000ull;
    e.end_ms = e.start_ms + 1'800'000;
    e.alarm_at_ms = e.start_ms - 300'000;
    e.source = i % 3 == 0 ? CalendarSource::google : CalendarSource::outlook;
    e.provider_event_id = "uid-" + std::to_string(i) + "@example.invalid";
    e.updated_at_ms = d.updated_at_ms;
    d.calendar_events[e.id] = e;
    // The "google:" prefix keeps these keys apart from the live event ids, which start with
    // "outlook:".
    d.calendar_event_tombstones["google:" + os::sha256_hex("gone" + std::to_string(i)).substr(0, 40)] = d.updated_at_ms;
  }
  return d;
}

// Built on the first call and handed out as the same const object from then on, so the benchmarks
// share one document and none can alter it for the next.
const AppData& state() {
  static const AppData d = large_state();
  return d;
}

void BM_Encode(benchmark::State& s) {
  std::size_t size = 0;
  for (auto _ : s) {
    Result<std::string> bytes = encode_app_data(state());
    size = bytes->size();
    benchmark::DoNotOptimize(bytes);
  }
  s.counters["document_bytes"] = static_cast<double>(size);
}

void BM_Decode(benchmark::State& s) {
  // Encoded ahead of the loop, so that only the decoding is timed.
  const std::string bytes = *encode_app_data(state());
  for (auto _ : s) {
    Result<AppData> data = decode_app_data(bytes);
    if (!data) s.SkipWithError(data.error().text.c_str());
    benchmark::DoNotOptimize(data);
  }
  s.counters["document_bytes"] = static_cast<double>(bytes.size());
}

// One save as the program makes it: stamp, encode, write, flush and replace.
void BM_SaveState(benchmark::State& s) {
  // Declared before the store, so the folder is destroyed after it.
  test_support::TempDir tmp;
  Result<StateStore> store = open_store_in(tmp.path());
  if (!store) {
    s.SkipWithError(store.error().text.c_str());
    return;
  }
  // A copy made outside the timing; saving may change the store without touching the shared state.
  store->data = state();
  for (auto _ : s) {
    if (Status saved = save_state(*store); !saved) s.SkipWithError(saved.error().text.c_str());
  }
}

// The same replacement without the flush, to show what the flush costs.
void BM_ReplaceWithoutFlush(benchmark::State& s) {
  test_support::TempDir tmp;
  const std::string target = os::path_join(tmp.path(), "state.json");
  const std::string temporary = target + ".tmp";
  // Encoding happens before the loop here but inside each save in BM_SaveState, so take off
  // BM_Encode's time before reading the difference as the cost of the flush.
  const std::string bytes = *encode_app_data(state());
  for (auto _ : s) {
    // The move runs only after a successful write, and it uses up the temporary file, so each
    // round writes a new one.
    if (!os::write_file(temporary, bytes, false).ok() || !os::move_file_replace(temporary, target).ok()) {
      s.SkipWithError("write failed");
    }
  }
}

// Nine repetitions, with only their aggregates such as mean, median and deviation printed, make
// noise from the disk visible.
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveState)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReplaceWithoutFlush)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velmot::storage
