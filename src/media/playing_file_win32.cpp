#include "media/playing_file_win32.h"

#include <winternl.h>

#include <cstdint>
#include <vector>

#include "media/playing_file.h"
#include "media/potplayer.h"
#include "media/potplayer_win32.h"
#include "os/path.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"

namespace velmot::media {

namespace {

constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
constexpr NTSTATUS kInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
constexpr NTSTATUS kNotImplemented = static_cast<NTSTATUS>(0xC0000002);
constexpr ULONG kProcessHandleSnapshot = 51;
constexpr ULONG kSystemExtendedHandleList = 64;
constexpr DWORD kPlayerProcessAccess =
    PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_QUERY_INFORMATION | PROCESS_DUP_HANDLE;

struct HandleList {
  NTSTATUS status = 0;
  std::vector<std::uint8_t> bytes;  // the returned part only
};

// Calls `query(buffer, size, &returned)` with a buffer that grows after each length mismatch
// until the list fits or would pass 8 MiB.
template <class Query>
HandleList query_handle_list(Query query) {
  HandleList list;
  std::size_t size = kHandleListFirstBytes;
  for (;;) {
    list.bytes.assign(size, 0);
    ULONG returned = 0;
    list.status = query(list.bytes.data(), static_cast<ULONG>(size), &returned);
    if (list.status != kInfoLengthMismatch) {
      list.bytes.resize(NT_SUCCESS(list.status) && returned <= size ? returned : 0);
      return list;
    }
    const std::optional<std::size_t> next = next_handle_list_size(size, returned);
    if (!next) {
      list.bytes.clear();
      return list;
    }
    size = *next;
  }
}

// The handle values the player owns: its own snapshot (Windows 8 and later), or where that
// information class does not exist (Windows 7, Wine) the system-wide extended handle list
// filtered by the player's process id.
std::optional<std::vector<std::uint64_t>> player_handle_values(HANDLE process, DWORD process_id) {
  HandleList own = query_handle_list([&](void* buffer, ULONG size, ULONG* returned) {
    return NtQueryInformationProcess(process, static_cast<PROCESSINFOCLASS>(kProcessHandleSnapshot), buffer, size,
                                     returned);
  });
  if (NT_SUCCESS(own.status)) {
    if (own.bytes.size() < kHandleListHeaderBytes) return std::nullopt;
    return snapshot_handle_values(own.bytes);
  }
  if (own.status != kInvalidInfoClass && own.status != kNotImplemented) return std::nullopt;
  HandleList all = query_handle_list([](void* buffer, ULONG size, ULONG* returned) {
    return NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(kSystemExtendedHandleList), buffer, size,
                                    returned);
  });
  if (!NT_SUCCESS(all.status) || all.bytes.size() < kHandleListHeaderBytes) return std::nullopt;
  return system_list_handle_values(all.bytes, process_id);
}

// The final path of a disk file handle, or nothing for other handles (pipes are never asked:
// the path query can block on them) and paths of 2048 units or more.
std::optional<std::string> disk_file_path(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return std::nullopt;
  wchar_t units[kFinalPathUnits];
  const DWORD length = GetFinalPathNameByHandleW(file, units, static_cast<DWORD>(kFinalPathUnits), 0);
  if (length < 1 || length >= kFinalPathUnits) return std::nullopt;
  return strip_verbatim_prefix(os::narrow(std::wstring_view(units, length)));
}

}  // namespace

std::string unicode_lower(std::string_view text) {
  std::wstring wide = os::widen(text);
  // The full mapping of capital I with dot above is two characters; LCMapStringEx knows one.
  for (std::size_t at = wide.find(L'\u0130'); at != std::wstring::npos; at = wide.find(L'\u0130', at + 2)) {
    wide.replace(at, 1, L"i\u0307");
  }
  if (wide.empty()) return {};
  std::wstring lower(wide.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                                   lower.data(), static_cast<int>(lower.size()), nullptr, nullptr, 0);
  if (length <= 0) return os::ascii_lower(text);
  lower.resize(static_cast<std::size_t>(length));
  return os::narrow(lower);
}

std::optional<std::string> resolve_playing_file(HWND window, std::string_view title) {
  const std::optional<std::string> name = title_file_name(title);
  if (!name) return std::nullopt;
  const std::string wanted = unicode_lower(*name);
  if (!has_media_extension(wanted)) return std::nullopt;
  const DWORD process_id = window_process_id(window);
  if (process_id == 0) return std::nullopt;
  const os::UniqueHandle process(OpenProcess(kPlayerProcessAccess, FALSE, process_id));
  if (!process) return std::nullopt;
  const std::optional<std::vector<std::uint64_t>> values = player_handle_values(process.get(), process_id);
  if (!values) return std::nullopt;

  PlayingFileMatch match;
  for (const std::uint64_t value : *values) {
    HANDLE raw = nullptr;
    if (!DuplicateHandle(process.get(), reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value)),
                         GetCurrentProcess(), &raw, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
      continue;
    }
    const os::UniqueHandle duplicate(raw);
    if (!duplicate) continue;
    std::optional<std::string> path = disk_file_path(duplicate.get());
    if (!path) continue;
    const std::optional<std::string_view> file_name = os::path_file_name(*path);
    if (!file_name || unicode_lower(*file_name) != wanted) continue;
    if (!match.offer(std::move(*path))) break;
  }
  return match.result();
}

}  // namespace velmot::media
