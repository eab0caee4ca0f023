// The os layer on Windows: wide Win32 calls and BCrypt.
#include "os/os.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "os/error_win32.h"
#include "os/path.h"
#include "os/text.h"
#include "os/unique_win32.h"
#include "os/utf16_win32.h"

namespace velmot::os {

namespace {

// now_ms and file_info subtract this offset and set_modified_time adds it, so the three must keep
// sharing one value.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;  // 100 ns ticks from 1601

// The high half is widened before the shift, because shifting a 32-bit DWORD by 32 is undefined.
// Joining by arithmetic also avoids reading a FILETIME, which is only 4-byte aligned, as a 64-bit
// integer.
std::uint64_t filetime_ticks(const FILETIME& ft) {
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Both closers fit std::unique_ptr<void, ...> because BCrypt handles are void pointers. unique_ptr
// doesn't call its deleter for null.
struct AlgorithmCloser {
  void operator()(BCRYPT_ALG_HANDLE h) const noexcept { ::BCryptCloseAlgorithmProvider(h, 0); }
};
struct HashCloser {
  void operator()(BCRYPT_HASH_HANDLE h) const noexcept { ::BCryptDestroyHash(h); }
};

}  // namespace

std::wstring win32_path(std::string_view path) {
  std::wstring wide = widen(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  // rfind with position 0 tests only the start of the text. A path that already has the prefix
  // must not get a second one.
  if (wide.rfind(L"\\\\?\\", 0) == 0 || !is_absolute_windows_path(path)) return wide;
  // GetFullPathNameW resolves "." and ".." that the \\?\ form would take literally.
  const DWORD need = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return wide;
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  // The sizing call counts the terminator and the filling call doesn't, so success means got <
  // need: "C:\b" gives need 5 and got 4.
  if (got == 0 || got >= need) return wide;
  full.resize(got);
  // The UNC prefix takes the place of the two leading backslashes: "\\srv\share\x" becomes
  // "\\?\UNC\srv\share\x".
  if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

EnvValue get_env(std::string_view name) {
  const std::wstring wname = widen(name);
  std::vector<wchar_t> buf(256);
  // Another thread may lengthen the variable between two calls, so a resized buffer can still be
  // too small. The limit of four keeps this from looping without end.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(wname.c_str(), buf.data(), static_cast<DWORD>(buf.size()));
    // Zero stands for an empty value as well as a failure. The last error is cleared before the
    // call so that an old ERROR_ENVVAR_NOT_FOUND can't make an empty variable look missing.
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
      return {EnvKind::set, {}};  // set but empty
    }
    // On success n leaves out the terminator: a value of 255 units fits the first buffer, while
    // one of 256 returns 257 and goes round again.
    if (n < buf.size()) {
      // wchar_t is 16 bits wide on Windows, so the same units can be viewed as char16_t without a
      // copy.
      const std::u16string_view value(reinterpret_cast<const char16_t*>(buf.data()), n);
      if (!is_valid_utf16(value)) return {EnvKind::not_unicode, {}};
      return {EnvKind::set, utf16_to_utf8(value)};
    }
    buf.resize(n);  // n includes the terminator when the buffer was too small
  }
  return {};
}

// An absent value removes the variable, because Windows takes a null pointer as a delete; an empty
// string is passed as a real pointer instead. wvalue is a named local so that its text outlives
// the call.
Status set_env(std::string_view name, const std::optional<std::string>& value) {
  const std::wstring wvalue = value ? widen(*value) : std::wstring();
  if (!::SetEnvironmentVariableW(widen(name).c_str(), value ? wvalue.c_str() : nullptr)) {
    return last_win32_error();
  }
  return {};
}

std::uint64_t now_ms() {
  FILETIME ft{};
  ::GetSystemTimePreciseAsFileTime(&ft);
  const std::uint64_t ticks = filetime_ticks(ft);
  // The subtraction is unsigned, so a clock set before 1970 would wrap to a huge number; it gives
  // 0 instead. One millisecond is 10,000 ticks, and a remainder is dropped: 12,345 ticks past the
  // epoch give 1.
  if (ticks < kUnixEpochAsFileTime) return 0;
  return (ticks - kUnixEpochAsFileTime) / 10000u;
}

// Counts from system start and ignores changes to the wall clock, so use it for differences and
// not for dates. It advances in steps of roughly 10 to 16 ms.
std::uint64_t monotonic_ms() { return ::GetTickCount64(); }

// Opens the provider, creates one hash, feeds it the input and finishes it. There is no error
// result: a step that fails yields a value-initialised digest.
Sha256Digest sha256(std::string_view bytes) {
  Sha256Digest out{};
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (::BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return out;
  std::unique_ptr<void, AlgorithmCloser> alg_owner(alg);
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The null object buffer with length 0 leaves it to BCrypt to allocate and free the hash's
  // working memory.
  if (::BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) != 0) return out;
  // Declared after alg_owner and so destroyed before it: a hash must be gone before its provider
  // is closed.
  std::unique_ptr<void, HashCloser> hash_owner(hash);
  // BCryptHashData takes a ULONG length, so long inputs go in pieces.
  std::size_t done = 0;
  // Empty input skips the loop, and BCryptFinishHash then gives the digest of zero bytes.
  while (done < bytes.size()) {
    // At most 1 GiB per call: 2.5 GiB of input goes as 1, 1 and 0.5 GiB.
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    // The parameter isn't const in the API, but BCryptHashData only reads the input.
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + done));
    if (::BCryptHashData(hash, data, chunk, 0) != 0) return Sha256Digest{};
    done += chunk;
  }
  if (::BCryptFinishHash(hash, out.data(), static_cast<ULONG>(out.size()), 0) != 0) return Sha256Digest{};
  return out;
}

// A missing path is a successful result holding a default FileInfo; other failures come back as
// errors. The attributes, size and time are those of the path itself, so a symbolic link is
// described and not followed, unlike in is_regular_file.
Result<FileInfo> file_info(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(win32_path(path).c_str(), GetFileExInfoStandard, &data)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_INVALID_NAME) {
      return FileInfo{};
    }
    return win32_error(code);
  }
  FileInfo info;
  info.exists = true;
  info.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.is_regular = !info.is_directory && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // Signed from here on, because a file time before 1970 gives a negative difference.
  const auto ticks = static_cast<std::int64_t>(filetime_ticks(data.ftLastWriteTime));
  // Plain division would round a negative value towards zero. With -15,000,000 ticks (-1.5 s), the
  // sum is 24,999,999, which divides to 2, so the result is -2.
  const std::int64_t since_epoch = ticks - static_cast<std::int64_t>(kUnixEpochAsFileTime);
  // Whole seconds, rounded towards minus infinity.
  info.modified_unix_seconds = since_epoch >= 0 ? since_epoch / 10000000 : -((-since_epoch + 9999999) / 10000000);
  return info;
}

// Gives false for each failure too, including a missing file, a link to nothing and a target that
// can't be opened.
bool is_regular_file(const std::string& path) {
  const std::wstring wide = win32_path(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
  DWORD attributes = data.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // These are the link's own attributes, whatever it points to; opening it follows it to what
    // it names, if that exists.
    const UniqueHandle target = own_file_handle(
        ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // FILE_FLAG_BACKUP_SEMANTICS lets the open succeed on directories too, so the target's
    // attributes decide the answer.
    BY_HANDLE_FILE_INFORMATION followed{};
    if (!target || !::GetFileInformationByHandle(target.get(), &followed)) return false;
    attributes = followed.dwFileAttributes;
  }
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

namespace {

// Shares reading, writing and deletion, so other programs can still change, rename or delete the
// file while it is held here. Without backup semantics, opening a directory fails.
Result<UniqueHandle> open_for_reading(const std::string& path) {
  UniqueHandle file = own_file_handle(::CreateFileW(win32_path(path).c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return last_win32_error();
  return file;
}

// WriteFile takes a 32-bit length, so input goes in pieces of at most 1 GiB. The handle keeps its
// own position, and done moves by what was really written, so a short write resumes where it
// stopped. After an error, earlier pieces remain in the file.
Status write_all(const UniqueHandle& file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!::WriteFile(file.get(), bytes.data() + done, chunk, &wrote, nullptr)) return last_win32_error();
    done += wrote;
  }
  return {};
}

}  // namespace

// Reverses the conversion in file_info: -1 second becomes 116444735990000000 ticks. The sum is
// signed so that times before 1970 work.
Status set_modified_time(const std::string& path, std::int64_t unix_seconds) {
  UniqueHandle file = own_file_handle(::CreateFileW(win32_path(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return last_win32_error();
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(unix_seconds * 10000000 + static_cast<std::int64_t>(kUnixEpochAsFileTime));
  FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  // The two null arguments leave the creation and last access times as they are.
  if (!::SetFileTime(file.get(), nullptr, nullptr, &written)) return last_win32_error();
  return {};
}

// Completes the nested type that handle_ points to, so the Win32 handle stays a detail of this
// implementation.
struct ReadOnlyFile::Handle {
  UniqueHandle file;
};

ReadOnlyFile::ReadOnlyFile(std::unique_ptr<Handle> handle) noexcept : handle_(std::move(handle)) {}
// The moves and the destructor are defaulted here because unique_ptr can only delete Handle where
// it is a complete type. A moved-from object holds null, and read_at must not be called on it.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile::~ReadOnlyFile() = default;

Result<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  Result<UniqueHandle> file = open_for_reading(path);
  if (!file) return file.error();
  return ReadOnlyFile(std::make_unique<Handle>(Handle{std::move(*file)}));
}

// Returns up to limit bytes, fewer when the file ends first and none when offset lies at or past
// the end. It moves the handle's single file position, so calls on one object must not overlap
// between threads. An error part way discards what was read.
Result<std::string> ReadOnlyFile::read_at(std::uint64_t offset, std::size_t limit) {
  const HANDLE file = handle_->file.get();
  LARGE_INTEGER pos{};
  pos.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(file, pos, nullptr, FILE_BEGIN)) return last_win32_error();
  std::string out;
  char buf[65536];
  while (out.size() < limit) {
    // The last request is cut to what is still wanted: a limit of 100,000 reads 65,536 and then at
    // most 34,464 bytes.
    const DWORD want = static_cast<DWORD>(std::min(sizeof buf, limit - out.size()));
    DWORD got = 0;
    if (!::ReadFile(file, buf, want, &got, nullptr)) return last_win32_error();
    if (got == 0) break;
    out.append(buf, got);
  }
  return out;
}

// Owns one mapping. A null address with size 0 stands for an empty file and needs no unmapping.
struct MappedFile::View {
  void* address = nullptr;
  std::size_t size = 0;
  ~View() {
    if (address) ::UnmapViewOfFile(address);
  }
};

MappedFile::MappedFile(std::unique_ptr<View> view) noexcept : view_(std::move(view)) {}
MappedFile::MappedFile(MappedFile&&) noexcept = default;
MappedFile& MappedFile::operator=(MappedFile&&) noexcept = default;
MappedFile::~MappedFile() = default;

// The span stays valid while the View lives. Moving the MappedFile keeps the address, since the
// View itself stays on the heap.
std::span<char> MappedFile::bytes() const { return {static_cast<char*>(view_->address), view_->size}; }

Result<MappedFile> MappedFile::open(const std::string& path) {
  Result<UniqueHandle> file = open_for_reading(path);
  if (!file) return file.error();
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file->get(), &size)) return last_win32_error();
  // Allocated before the mapping exists, so a failed allocation can't leak a mapped address.
  auto view = std::make_unique<View>();
  // Windows refuses to map a file of length zero, so an empty file skips this block and yields an
  // empty span.
  if (size.QuadPart > 0) {
    // Matters in 32-bit builds, where a file can be larger than size_t can count.
    if (static_cast<std::uint64_t>(size.QuadPart) > std::numeric_limits<std::size_t>::max()) {
      return make_error("file too large to map");
    }
    // Copy-on-write: changes made through bytes() go to private pages and never reach the file,
    // which is why read access is enough.
    const UniqueHandle mapping(::CreateFileMappingW(file->get(), nullptr, PAGE_WRITECOPY, 0, 0, nullptr));
    if (!mapping) return last_win32_error();
    void* address = ::MapViewOfFile(mapping.get(), FILE_MAP_COPY, 0, 0, 0);
    if (!address) return last_win32_error();
    // The file and mapping handles close on return; the mapped view keeps the underlying section
    // alive until it is unmapped.
    view->address = address;
    view->size = static_cast<std::size_t>(size.QuadPart);
  }
  return MappedFile(std::move(view));
}

Result<std::string> read_file_range(const std::string& path, std::uint64_t offset, std::size_t limit) {
  Result<ReadOnlyFile> file = ReadOnlyFile::open(path);
  if (!file) return file.error();
  return file->read_at(offset, limit);
}

Result<std::string> read_file(const std::string& path) {
  Result<UniqueHandle> file = open_for_reading(path);
  if (!file) return file.error();
  std::string out;
  LARGE_INTEGER size{};
  // The size is only a hint to save reallocations. The loop below reads until ReadFile returns no
  // bytes, so a file that grows or shrinks meanwhile is still read to its end.
  if (::GetFileSizeEx(file->get(), &size) && size.QuadPart > 0) out.reserve(static_cast<std::size_t>(size.QuadPart));
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file->get(), buf, sizeof buf, &got, nullptr)) return last_win32_error();
    if (got == 0) break;
    out.append(buf, got);
  }
  return out;
}

// Share mode 0 makes the open fail while another program has the file open, and shuts others out
// during the write. CREATE_ALWAYS empties an existing file first, so a failed write leaves it
// partial.
Status write_file(const std::string& path, std::string_view bytes, bool flush) {
  UniqueHandle file = own_file_handle(::CreateFileW(win32_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return last_win32_error();
  if (Status written = write_all(file, bytes); !written) return written;
  if (flush && !::FlushFileBuffers(file.get())) return last_win32_error();
  // Closed by hand so that a failure is reported. release() gives up ownership first, otherwise
  // the destructor would close the handle a second time.
  if (!::CloseHandle(file.release())) return last_win32_error();
  return {};
}

// Creates the file if it is missing. Input over 1 GiB takes several writes, and another writer's
// bytes may land between them.
Status append_file(const std::string& path, std::string_view bytes) {
  // Append access alone: every write lands at the end, wherever another writer left it.
  UniqueHandle file = own_file_handle(::CreateFileW(win32_path(path).c_str(), FILE_APPEND_DATA,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return last_win32_error();
  if (Status written = write_all(file, bytes); !written) return written;
  if (!::CloseHandle(file.release())) return last_win32_error();
  return {};
}

// Write-through makes the call wait until the move is on disk. Copying isn't allowed by the flags,
// so moving a file to another volume fails.
Status move_file_replace(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(win32_path(from).c_str(), win32_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    // Only the category changes below; the text still describes the code Windows gave.
    Error error = win32_error(code);
    // A target that another program has open is refused as access denied, even when that program
    // shares it for deletion.
    if (code == ERROR_ACCESS_DENIED) error.code = Errc::in_use;
    return error;
  }
  return {};
}

// With flags 0, an existing target is overwritten.
Status copy_file_over(const std::string& from, const std::string& to) {
  if (!::CopyFileExW(win32_path(from).c_str(), win32_path(to).c_str(), nullptr, nullptr, nullptr, 0)) {
    return last_win32_error();
  }
  return {};
}

Status remove_file(const std::string& path) {
  if (!::DeleteFileW(win32_path(path).c_str())) return last_win32_error();
  return {};
}

// Windows removes only an empty directory; one with contents is an error.
Status remove_directory(const std::string& path) {
  if (!::RemoveDirectoryW(win32_path(path).c_str())) return last_win32_error();
  return {};
}

// Works upwards until it finds an existing folder, then creates on the way back. For "C:/a/b" on
// an empty drive it recurses to "C:/a" and "C:/", finds the root, and makes "a" and then "b". A
// file in the way is an error.
Status create_directories(const std::string& path) {
  if (path.empty()) return {};
  const std::wstring wide = win32_path(path);
  const DWORD attrs = ::GetFileAttributesW(wide.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return {};
    return win32_error(ERROR_ALREADY_EXISTS);
  }
  // A bare name has the parent "" and a root has none; both end the recursion.
  if (const std::optional<std::string_view> parent = path_parent(path); parent && !parent->empty()) {
    if (Status s = create_directories(std::string(*parent)); !s) return s;
  }
  // Another process may create the folder after the check above, so "already exists" counts as
  // success.
  if (!::CreateDirectoryW(wide.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return last_win32_error();
  }
  return {};
}

Result<std::vector<DirEntry>> list_directory(const std::string& path) {
  std::wstring pattern = win32_path(path);
  // An empty path must stay without a separator: "*" lists the current directory, while "\*" would
  // list the root of the drive.
  if (!pattern.empty() && pattern.back() != L'\\') pattern.push_back(L'\\');
  pattern.push_back(L'*');
  WIN32_FIND_DATAW found{};
  UniqueFindHandle find(
      ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  // This call reports failure as INVALID_HANDLE_VALUE and not null, so the value is released to
  // keep the owner from closing it.
  if (find.get() == INVALID_HANDLE_VALUE) {
    (void)find.release();
    return last_win32_error();
  }
  std::vector<DirEntry> out;
  do {
    const std::wstring_view name = found.cFileName;
    // In a do-while loop, continue jumps to the condition, so the next entry is still fetched.
    if (name == L"." || name == L"..") continue;
    DirEntry entry;
    entry.name = narrow(name);
    entry.is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.is_regular = !entry.is_directory && (found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    out.push_back(std::move(entry));
  } while (::FindNextFileW(find.get(), &found));
  // FindNextFileW returns false at the end and on failure alike; only the code tells them apart.
  // After a failure the partial list is dropped.
  const DWORD code = ::GetLastError();
  if (code != ERROR_NO_MORE_FILES) return win32_error(code);
  return out;
}

Result<std::string> current_directory() {
  const DWORD need = ::GetCurrentDirectoryW(0, nullptr);
  if (need == 0) return last_win32_error();
  std::wstring buf(need, L'\0');
  const DWORD got = ::GetCurrentDirectoryW(need, buf.data());
  if (got == 0 || got >= need) return last_win32_error();
  buf.resize(got);
  return narrow(buf);
}

// The current directory belongs to the whole process, so this changes how relative paths resolve
// on every thread.
Status set_current_directory(const std::string& path) {
  if (!::SetCurrentDirectoryW(widen(path).c_str())) return last_win32_error();
  return {};
}

std::string system_error_text(std::uint32_t code) {
  wchar_t* raw = nullptr;
  const DWORD n =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&raw), 0, nullptr);
  // Takes the buffer FormatMessageW allocated before anything below can throw.
  UniqueLocal owner(raw);
  std::string text = n ? narrow(std::wstring_view(raw, n)) : std::string("Unknown error");
  // System messages end in a line break, which would otherwise split the text from the code added
  // after it.
  text = std::string(trim_white_space(text));
  return text + " (os error " + std::to_string(code) + ")";
}

std::uint32_t process_id() { return ::GetCurrentProcessId(); }

// The null rectangle marks the whole client area and TRUE asks for the background to be erased.
// Painting happens later, when the window handles its paint message.
void invalidate_window(void* window) { ::InvalidateRect(static_cast<HWND>(window), nullptr, TRUE); }

}  // namespace velmot::os
