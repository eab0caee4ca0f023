// The operating-system services the portable code needs. One header, two implementations:
// os_win32.cpp (Win32, BCrypt) and os_posix.cpp (POSIX, OpenSSL). Paths are UTF-8 text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/result.h"

namespace velmot::os {

// ---- environment ----

enum class EnvKind { unset, set, not_unicode };
struct EnvValue {
  EnvKind kind = EnvKind::unset;
  std::string value;  // UTF-8; meaningful only when kind is set
};
// Windows reads the UTF-16 block, never the ANSI code page; a value holding an unpaired
// surrogate (Windows) or invalid UTF-8 (POSIX) is not_unicode. Set but empty stays set.
EnvValue get_env(std::string_view name);
// Sets (or with nullopt removes) a variable of this process.
Status set_env(std::string_view name, const std::optional<std::string>& value);

// ---- time ----

// Milliseconds since 1970-01-01 00:00:00 UTC from the most precise system clock,
// sub-millisecond parts dropped; 0 for any time before the epoch.
std::uint64_t now_ms();
// Monotonic milliseconds from an arbitrary origin; for intervals only.
std::uint64_t monotonic_ms();

// ---- digest ----

using Sha256Digest = std::array<std::uint8_t, 32>;
Sha256Digest sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);  // 64 lowercase hexadecimal digits
void append_sha256_hex(std::string& out, std::string_view bytes);
// True for exactly 64 hexadecimal digits in either case: a digest in text form.
bool is_sha256_hex(std::string_view text);

// ---- files ----

struct FileInfo {
  bool exists = false;
  bool is_regular = false;
  bool is_directory = false;
  std::uint64_t size = 0;
  std::int64_t modified_unix_seconds = 0;  // may be negative for times before 1970
};
// A missing path is exists == false, not an error; other failures are errors.
Result<FileInfo> file_info(const std::string& path);
// Whether the path names an existing regular file, links followed: a link to nowhere or to a
// folder is none. Any failure counts as no file.
bool is_regular_file(const std::string& path);

// Sets the last modification time of an existing file, in whole seconds since 1970.
Status set_modified_time(const std::string& path, std::int64_t unix_seconds);

// Errc::not_found when the file does not exist.
Result<std::string> read_file(const std::string& path);
// Reads at most `limit` bytes from `offset`; fewer at the end of the file.
Result<std::string> read_file_range(const std::string& path, std::uint64_t offset, std::size_t limit);

// A file kept open for reading ranges of it, closed with its owner. Where a caller reads many
// ranges, one open serves them all: opening costs far more than a small read (under Wine, tens
// of times more). Other processes may read, write and delete the file meanwhile.
class ReadOnlyFile {
 public:
  // Errc::not_found when the file does not exist.
  static Result<ReadOnlyFile> open(const std::string& path);
  ReadOnlyFile(ReadOnlyFile&&) noexcept;
  ReadOnlyFile& operator=(ReadOnlyFile&&) noexcept;
  ~ReadOnlyFile();

  // At most `limit` bytes from `offset`; fewer at the end of the file.
  Result<std::string> read_at(std::uint64_t offset, std::size_t limit);

 private:
  struct Handle;
  explicit ReadOnlyFile(std::unique_ptr<Handle> handle) noexcept;
  std::unique_ptr<Handle> handle_;
};

// A file's bytes mapped into memory copy-on-write: they may be changed in place, and the changes
// stay with this process (the file is never written). Pages never changed are the system's own
// cached copy of the file, so nothing is copied or cleared for them.
class MappedFile {
 public:
  // Errc::not_found when the file does not exist. An empty file maps to no bytes.
  static Result<MappedFile> open(const std::string& path);
  MappedFile(MappedFile&&) noexcept;
  MappedFile& operator=(MappedFile&&) noexcept;
  ~MappedFile();

  std::span<char> bytes() const;

 private:
  struct View;
  explicit MappedFile(std::unique_ptr<View> view) noexcept;
  std::unique_ptr<View> view_;
};

// Creates or truncates `path` and writes all bytes; with `flush`, the data reaches the disk
// (FlushFileBuffers / fsync) before the file is closed.
Status write_file(const std::string& path, std::string_view bytes, bool flush);
// Writes all bytes at the end of `path`, creating it when missing. Others may read, write or
// delete the file meanwhile; each call opens and closes it.
Status append_file(const std::string& path, std::string_view bytes);
// Moves `from` over `to`, replacing it: MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH on Windows, rename(2) on POSIX. On failure `from` stays in place.
Status move_file_replace(const std::string& from, const std::string& to);
// Copies `from` over `to` (CopyFileExW); an existing `to` is overwritten.
Status copy_file_over(const std::string& from, const std::string& to);
Status remove_file(const std::string& path);
// Removes an empty folder.
Status remove_directory(const std::string& path);
// Creates the folder and every missing parent; an existing folder is success.
Status create_directories(const std::string& path);

struct DirEntry {
  std::string name;  // file name only, UTF-8 (invalid sequences replaced)
  bool is_directory = false;
  bool is_regular = false;
};
// Entries of a folder, without "." and "..", in no particular order.
Result<std::vector<DirEntry>> list_directory(const std::string& path);

Result<std::string> current_directory();
// Changes the process's current directory (for every thread).
Status set_current_directory(const std::string& path);

// The system's own text for an error code (GetLastError / errno), trailing blanks removed.
std::string system_error_text(std::uint32_t code);

std::uint32_t process_id();

// ---- windows ----

// Asks for a repaint of the whole client area of `window` (an HWND) with background erase;
// callable from any thread. Systems without windows have nothing to repaint.
void invalidate_window(void* window);

}  // namespace velmot::os
