// crash_probe.exe crashes in each of the three ways the crash handler covers; the dump it leaves
// is read back with the debug help library, as a debugger reads it.
#include "app/crash_handler_win32.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <dbghelp.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/crash_record.h"
#include "os/os.h"
#include "os/path.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"
#include "test_support/temp_dir.h"

namespace velmot::app {
namespace {

// Beside this test program in the build.
std::wstring probe_path() {
  // A null module handle asks for the running program's own path, so the probe is found whatever
  // the working directory is.
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  // Keeps everything up to and including the last backslash. Without a backslash, npos + 1 wraps
  // to 0 and the bare probe name is left.
  return path.substr(0, path.find_last_of(L'\\') + 1) + L"crash_probe.exe";
}

// Runs the probe to its end; its exit code.
DWORD run_probe(const std::string& mode, const std::string& data_folder) {
  // The probe's path and the data folder are quoted because either may hold spaces; the modes hold
  // none. CreateProcessW may write into its command line, so it gets this string's own buffer and
  // not a literal.
  std::wstring command = L"\"" + probe_path() + L"\" " + os::widen(mode) + L" \"" + os::widen(data_folder) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // A probe that could not start gives 0, the one value the callers reject, so a missing program
  // fails the test instead of passing as a crash.
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return 0;
  const os::UniqueHandle process(info.hProcess);
  const os::UniqueHandle thread(info.hThread);
  WaitForSingleObject(process.get(), 120'000);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

// Lists every entry, not dumps alone, so callers also notice foreign files. Sorting puts the dumps
// in time order, since their names sort by time. A folder that cannot be listed gives an empty
// list, which the callers' size checks catch.
std::vector<std::string> dump_names(const std::string& folder) {
  std::vector<std::string> names;
  if (Result<std::vector<os::DirEntry>> entries = os::list_directory(folder)) {
    for (const os::DirEntry& e : *entries) names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A stream of the dump in `bytes`, or null.
template <class T>
const T* dump_stream(std::string& bytes, MINIDUMP_STREAM_TYPE type) {
  // The stream pointer points into `bytes`, so the string must outlive it and stay unchanged. A
  // stream shorter than T counts as absent, so its fixed fields can be read without a further
  // check.
  MINIDUMP_DIRECTORY* directory = nullptr;
  void* stream = nullptr;
  ULONG size = 0;
  if (!MiniDumpReadDumpStream(bytes.data(), type, &directory, &stream, &size) || size < sizeof(T)) return nullptr;
  return static_cast<const T*>(stream);
}

// `mode` goes to the probe as its first argument and, without hyphens, also names the test.
struct CrashCase {
  const char* mode;
  DWORD exception_code;  // in the dump's exception stream
};

class CrashHandler : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashHandler, LeavesADumpThatNamesTheCrashingThreadAndEndsWithAFailure) {
  test_support::TempDir dir;
  const std::string data_folder = dir.file("Quorlin");
  // The probe also exits with 2 when its own setup fails, so a nonzero code does not prove a
  // crash; the dump checks below do.
  EXPECT_NE(run_probe(GetParam().mode, data_folder), 0u);

  // Exactly one entry means one dump and nothing half-written left beside it.
  const std::vector<std::string> names = dump_names(crash_folder(data_folder));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(crash_dump_time(names[0])) << names[0];
  std::string bytes = *os::read_file(os::path_join(crash_folder(data_folder), names[0]));
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), "MDMP");

  // The probe writes this id before it crashes, which gives the dump's thread ids something
  // independent to be compared with.
  const Result<std::string> id_text = os::read_file(os::path_join(data_folder, "crashing-thread.txt"));
  ASSERT_TRUE(id_text.ok());
  const ULONG32 crashing = static_cast<ULONG32>(std::stoul(*id_text));
  const auto* threads = dump_stream<MINIDUMP_THREAD_LIST>(bytes, ThreadListStream);
  ASSERT_NE(threads, nullptr);
  EXPECT_GE(threads->NumberOfThreads, 2u);  // the main thread waits for the crashing one
  bool listed = false;
  for (ULONG32 i = 0; i < threads->NumberOfThreads; ++i) listed = listed || threads->Threads[i].ThreadId == crashing;
  EXPECT_TRUE(listed);
  // The exception must belong to the crashing thread and not to the main thread, which is waiting
  // in join() at that moment.
  const auto* exception = dump_stream<MINIDUMP_EXCEPTION_STREAM>(bytes, ExceptionStream);
  ASSERT_NE(exception, nullptr);
  EXPECT_EQ(exception->ThreadId, crashing);
  EXPECT_EQ(exception->ExceptionRecord.ExceptionCode, GetParam().exception_code);
  const auto* modules = dump_stream<MINIDUMP_MODULE_LIST>(bytes, ModuleListStream);
  ASSERT_NE(modules, nullptr);
  EXPECT_GE(modules->NumberOfModules, 2u);  // the program and ntdll at least
}

INSTANTIATE_TEST_SUITE_P(App, CrashHandler,
                         testing::Values(CrashCase{"unhandled", EXCEPTION_ACCESS_VIOLATION},
                                         CrashCase{"terminate", 0xE0000001}, CrashCase{"fatal-check", 0x40000015}),
                         [](const testing::TestParamInfo<CrashCase>& i) {
                           // GoogleTest allows no hyphen in a test name, so "fatal-check" becomes
                           // "fatalcheck".
                           std::string name = i.param.mode;
                           std::erase(name, '-');
                           return name;
                         });

TEST(CrashHandlerFolder, KeepsTheFiveNewestDumps) {
  test_support::TempDir dir;
  const std::string data_folder = dir.file("Quorlin");
  const std::string crashes = crash_folder(data_folder);
  ASSERT_TRUE(os::create_directories(crashes).ok());
  std::vector<std::string> old;
  // Six dumps a day apart, oldest first. The probe's crash adds a seventh, so days 1 and 2 have to
  // go.
  for (std::uint64_t day = 1; day <= 6; ++day) {
    old.push_back(crash_dump_name(1'700'000'000'000 + day * 86'400'000).data());
    ASSERT_TRUE(os::write_file(os::path_join(crashes, old.back()), "MDMP", false).ok());
  }
  ASSERT_TRUE(os::write_file(os::path_join(crashes, "notes.txt"), "mine", false).ok());

  EXPECT_NE(run_probe("fatal-check", data_folder), 0u);
  std::vector<std::string> names = dump_names(crashes);
  // Five dumps and notes.txt. "notes.txt" sorts ahead of the "velmot-" names and is taken off
  // before the dumps are compared.
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names.front(), "notes.txt");  // not a dump: left alone
  names.erase(names.begin());
  // Four old dumps remain, days 3 to 6, which are old[2] to old[5]; names[4] is the probe's own.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4), std::vector<std::string>(old.begin() + 2, old.end()));
  EXPECT_GT(*crash_dump_time(names[4]), *crash_dump_time(old.back()));  // the new one
}

}  // namespace
}  // namespace velmot::app
