// What two subscribed feeds that do not change cost in an hour: the bytes received and the CPU
// time of the thread that runs the sync passes. Runs the sync worker's own pass with the real
// download (WinHTTP, port 443 of localhost) and import over two feeds of about 5 MB each, served
// by calendar_feed_server.py, which offers ETag, Last-Modified and gzip, or with --offer none
// nothing of them. One pass stands for one minute of the worker's pace; the pass's clock is
// simulated, so six hours of passes (which include the periodic whole import of an unchanged
// feed) run as fast as the passes themselves. The first pass, which imports both feeds into an
// empty state, is not counted.
//
//   python3 tests/e2e/calendar_feed_server.py [--offer none] --wine-exec scripts/wine-exec
//       feed_sync_bench_win32.exe [PASSES]    (360 passes, six hours, by default)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "calendar/feed/credential_vault.h"
#include "calendar/feed/feed_fetch.h"
#include "calendar/feed/feed_server/trusted_authority_win32.h"
#include "calendar/ical/ical_import.h"
#include "calendar/sync_pass.h"
#include "calendar/zones/civil_time.h"
#include "os/os.h"
#include "os/path.h"
#include "storage/state_store.h"
#include "test_support/temp_dir.h"

namespace velmot::bench {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::size_t kEvents = 2150;  // the import takes 2500 at most

std::string ics_time(std::int64_t ms) {
  const calendar::zones::CivilDateTime t = calendar::zones::civil_from_seconds(ms / 1000);
  char text[24];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00Z", t.date.year, t.date.month, t.date.day, t.hour, t.minute);
  return text;
}

// Years of history, as a calendar kept for long looks: single meetings spread over three years
// with long notes, and every tenth a weekly series still running.
std::string make_feed(const std::string& name, std::int64_t now_ms) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmot bench//EN\r\n";
  const std::string note(74, 'n');
  for (std::size_t i = 0; i < kEvents; ++i) {
    const bool weekly = i % 10 == 0;
    const std::int64_t start = now_ms - (weekly ? 700 : static_cast<std::int64_t>(i % 1100)) * kDayMs +
                               static_cast<std::int64_t>(i % 9) * 3'600'000;
    text += "BEGIN:VEVENT\r\nUID:" + name + "-" + std::to_string(i) + "@example.com\r\nDTSTAMP:20240101T000000Z\r\n";
    text += "DTSTART:" + ics_time(start) + "\r\nDTEND:" + ics_time(start + 3'600'000) + "\r\n";
    if (weekly) text += "RRULE:FREQ=WEEKLY;COUNT=400\r\n";
    text += "SUMMARY:Meeting " + std::to_string(i) + "\r\nDESCRIPTION:" + note + "\r\n";
    for (int line = 0; line < 26; ++line) text += " " + note + "\r\n";
    text += "END:VEVENT\r\n";
  }
  return text + "END:VCALENDAR\r\n";
}

std::uint64_t filetime_100ns(const FILETIME& t) {
  return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// User and kernel time of the calling thread, in milliseconds.
double thread_cpu_ms() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  return static_cast<double>(filetime_100ns(kernel) + filetime_100ns(user)) / 10'000.0;
}

// The bytes of every answer logged after the first `skip` lines of requests.log.
std::uint64_t bytes_logged(const std::string& log, std::size_t skip, std::size_t& lines) {
  Result<std::string> text = os::read_file(log);
  std::uint64_t sum = 0;
  lines = 0;
  if (!text) return 0;
  std::size_t start = 0;
  for (std::size_t end; (end = text->find('\n', start)) != std::string::npos; start = end + 1) {
    if (lines++ < skip) continue;
    const std::size_t at = text->rfind("bytes=", end);
    if (at != std::string::npos && at > start) sum += std::stoull(text->substr(at + 6, end - at - 6));
  }
  return sum;
}

int run(const std::string& token, const std::string& folder, int passes) {
  const std::int64_t now = static_cast<std::int64_t>(os::now_ms());
  for (const char* name : {"bench-outlook.ics", "bench-google.ics"}) {
    const std::string text = make_feed(name, now);
    if (!os::write_file(os::path_join(folder, name), text, false).ok()) return 2;
    std::printf("%s: %.2f MB\n", name, static_cast<double>(text.size()) / 1e6);
  }
  test_support::TempDir dir;
  Result<storage::StateStore> store = storage::open_store_in(dir.path());
  if (!store) return 2;
  shared_state::SharedStateHandle state = shared_state::make_shared_state(std::move(store).value());

  const std::string base = "https://localhost/" + token + "/";
  std::uint64_t clock = os::now_ms();
  const calendar::SyncServices services{
      .load_credentials =
          [&] {
            return calendar::feed::LoadedCredentials{calendar::feed::CredentialsState::loaded,
                                                     {base + "bench-outlook.ics", base + "bench-google.ics", 1},
                                                     ""};
          },
      .download = calendar::feed::download_feed,
      .import = [](std::string_view text,
                   storage::CalendarSource source) { return calendar::ical::import_calendar_feed(text, source); },
      .show_balloon = [](std::string_view) { return true; },
      .request_repaint = [] {},
      .now_ms = [&] { return clock; },
      .monotonic_ms = [&] { return static_cast<std::int64_t>(clock); },
  };
  calendar::SyncMemory memory;
  calendar::run_sync_pass(*state, services, memory, true);
  const std::string status = state->lock()->calendar_status;
  std::printf("first pass: %s\n", status.c_str());
  if (status.rfind("Synced ", 0) != 0) return 1;

  const std::string log = os::path_join(folder, "requests.log");
  std::size_t first_lines = 0;
  (void)bytes_logged(log, 0, first_lines);
  const double cpu_before = thread_cpu_ms();
  const std::uint64_t wall_before = os::monotonic_ms();
  for (int i = 0; i < passes; ++i) {
    clock += 60'000;
    calendar::run_sync_pass(*state, services, memory, false);
  }
  const double cpu = thread_cpu_ms() - cpu_before;
  const double wall = static_cast<double>(os::monotonic_ms() - wall_before);
  std::size_t lines = 0;
  const std::uint64_t bytes = bytes_logged(log, first_lines, lines);
  const double per_hour = 60.0 / passes;
  std::printf("%d passes (%zu requests) in %.1f s; last status: %s\n", passes, lines - first_lines, wall / 1000,
              state->lock()->calendar_status.c_str());
  std::printf("per hour: %.1f MB received, sync thread CPU %.0f ms\n", static_cast<double>(bytes) * per_hour / 1e6,
              cpu * per_hour);
  return 0;
}

}  // namespace
}  // namespace velmot::bench

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // each line as it is printed, also through Wine's pipe
  const velmot::os::EnvValue token = velmot::os::get_env("VELMOT_FEED_TOKEN");
  const velmot::os::EnvValue folder = velmot::os::get_env("VELMOT_FEED_FOLDER");
  const velmot::os::EnvValue authority = velmot::os::get_env("VELMOT_FEED_TEST_AUTHORITY");
  if (token.kind != velmot::os::EnvKind::set || folder.kind != velmot::os::EnvKind::set ||
      authority.kind != velmot::os::EnvKind::set) {
    std::fputs("run this program through calendar_feed_server.py, which starts its server\n", stderr);
    return 2;
  }
  const velmot::test_support::TrustedAuthority trusted(authority.value);
  if (!trusted.ok()) {
    std::fputs("could not trust the test certificate authority\n", stderr);
    return 2;
  }
  const int passes = argc > 1 ? std::atoi(argv[1]) : 360;
  return velmot::bench::run(token.value, folder.value, passes > 0 ? passes : 360);
}
