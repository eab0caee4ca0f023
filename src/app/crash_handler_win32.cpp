#include "app/crash_handler_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <vector>

#include "app/crash_record.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"

namespace velmot::app {

namespace {

// The codes of the dumps' exception record for the crashes that raise no exception.
constexpr DWORD kTerminateCode = 0xE0000001;  // std::terminate
constexpr DWORD kFatalCheckCode = 0x40000015;  // STATUS_FATAL_APP_EXIT, what abort() stands for

// Written at install and only read while crashing: nothing below allocates, because the heap
// may be what failed.
std::wstring crash_folder_path;
std::wstring data_folder_path;
std::wstring dump_pattern;           // crashes\velmot-*.dmp
std::vector<wchar_t> path_buffer;    // room for the folder, a separator and a dump name

std::atomic<DWORD> crashing_thread{0};
std::atomic<DWORD> writer_thread{0};

struct DumpJob {
  EXCEPTION_POINTERS* exception;
  DWORD thread_id;
  wchar_t name[std::tuple_size_v<CrashDumpName>];
};

std::uint64_t unix_ms_now() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return ticks / 10'000 - 11'644'473'600'000ull;
}

const wchar_t* path_in_crash_folder(const wchar_t* name) {
  std::swprintf(path_buffer.data(), path_buffer.size(), L"%ls\\%ls", crash_folder_path.c_str(), name);
  return path_buffer.data();
}

// Deletes the oldest dumps (by name, which is by time) until kKeptCrashDumps are left; `written`
// stays even when a clock set back makes it look the oldest.
void remove_oldest_dumps(const wchar_t* written) {
  for (;;) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(dump_pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::size_t count = 0;
    wchar_t oldest[MAX_PATH] = L"";
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      ++count;
      if (std::wcscmp(found.cFileName, written) != 0 && (oldest[0] == L'\0' || std::wcscmp(found.cFileName, oldest) < 0)) {
        std::wcsncpy(oldest, found.cFileName, MAX_PATH - 1);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (count <= kKeptCrashDumps || oldest[0] == L'\0' || !DeleteFileW(path_in_crash_folder(oldest))) return;
  }
}

DWORD WINAPI write_dump(void* parameter) {
  auto& job = *static_cast<DumpJob*>(parameter);
  CreateDirectoryW(data_folder_path.c_str(), nullptr);
  CreateDirectoryW(crash_folder_path.c_str(), nullptr);
  const os::UniqueHandle file = os::own_file_handle(CreateFileW(
      path_in_crash_folder(job.name), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 1;
  MINIDUMP_EXCEPTION_INFORMATION exception{job.thread_id, job.exception, FALSE};
  // The normal dump: the thread list, each thread with its registers and stack, and the module
  // list, enough to walk every stack against velmot.exe.debug.
  const BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file.get(), MiniDumpNormal,
                                         &exception, nullptr, nullptr);
  remove_oldest_dumps(job.name);
  return written ? 0 : 1;
}

// Through Windows' error reporting, which also restarts a program registered for it; where
// that is not to be had, the process ends with the crash's code.
[[noreturn]] void end_process(EXCEPTION_POINTERS* exception) {
  RaiseFailFastException(exception->ExceptionRecord, exception->ContextRecord, 0);
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  std::_Exit(3);
}

[[noreturn]] void handle_crash(EXCEPTION_POINTERS* exception) {
  const DWORD self = GetCurrentThreadId();
  DWORD first = 0;
  if (!crashing_thread.compare_exchange_strong(first, self)) {
    // A second failure: in the dump's writer, or the one that is being written already, ends
    // the process; another thread waits for the first dump to end it.
    if (first == self || writer_thread.load() == self) end_process(exception);
    Sleep(INFINITE);
  }
  DumpJob job{exception, self, {}};
  const CrashDumpName name = crash_dump_name(unix_ms_now());
  for (std::size_t i = 0; i < name.size(); ++i) job.name[i] = static_cast<wchar_t>(name[i]);
  // A thread of its own, with a stack of its own: the failing one may have none left, and a dump
  // is best taken of a thread from outside it.
  DWORD writer_id = 0;
  const os::UniqueHandle writer(CreateThread(nullptr, 256 * 1024, write_dump, &job, CREATE_SUSPENDED, &writer_id));
  if (writer) {
    writer_thread.store(writer_id);
    ResumeThread(writer.get());
    WaitForSingleObject(writer.get(), 60'000);
  } else {
    write_dump(&job);
  }
  end_process(exception);
}

// A crash that raised no exception gets a record of its own, with the registers at this call.
[[noreturn]] void handle_crash_without_exception(DWORD code) {
  CONTEXT context{};
  RtlCaptureContext(&context);
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record.ExceptionAddress = reinterpret_cast<void*>(context.Rip);
  EXCEPTION_POINTERS pointers{&record, &context};
  handle_crash(&pointers);
}

LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* exception) { handle_crash(exception); }
void on_terminate() { handle_crash_without_exception(kTerminateCode); }
void on_abort(int) { handle_crash_without_exception(kFatalCheckCode); }

}  // namespace

void install_crash_handler(const std::string& data_folder) {
  data_folder_path = os::widen(data_folder);
  crash_folder_path = os::widen(crash_folder(data_folder));
  dump_pattern = crash_folder_path + L"\\velmot-*.dmp";
  path_buffer.assign(crash_folder_path.size() + 2 + std::tuple_size_v<CrashDumpName> + MAX_PATH, L'\0');
  // abort() writes its message to standard error instead of a message box that nobody answers.
  _set_error_mode(_OUT_TO_STDERR);
  SetUnhandledExceptionFilter(on_unhandled_exception);
  std::set_terminate(on_terminate);
  std::signal(SIGABRT, on_abort);
  // Room on the main thread for the filter of a stack overflow to start the writer.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
}

}  // namespace velmot::app
