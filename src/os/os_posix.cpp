// The os layer on Linux: POSIX calls and OpenSSL's libcrypto.
#include "os/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "os/path.h"
#include "os/text.h"

namespace velmot::os {

namespace {

// Gives not_found or failed and never in_use, so replace_file does not retry a failed move on this
// platform.
Error errno_error(int code) {
  return make_error(system_error_text(static_cast<std::uint32_t>(code)),
                    code == ENOENT ? Errc::not_found : Errc::failed);
}

// Owns one descriptor and cannot be copied, so it is closed once. It may hold the negative result
// of a failed open, which the destructor skips.
class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  // Closes now so a failing close is reported.
  int close() noexcept {
    // The number is given up even when close fails: Linux has released it by then, and a second
    // close could hit a file another thread has just opened.
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// write may take fewer bytes than offered, so the loop goes on from what was taken: of 10 bytes
// with 4 written, the next call offers the 6 from index 4. A call interrupted by a signal is
// repeated.
Status write_all(const Fd& fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

struct DirCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};

}  // namespace

EnvValue get_env(std::string_view name) {
  // The view need not end in a zero byte, which getenv requires, hence the copy.
  const char* v = std::getenv(std::string(name).c_str());
  if (!v) return {};
  if (!is_valid_utf8(v)) return {EnvKind::not_unicode, {}};
  return {EnvKind::set, v};
}

Status set_env(std::string_view name, const std::optional<std::string>& value) {
  const std::string n(name);
  // The last argument of setenv lets it overwrite an existing value.
  const int r = value ? ::setenv(n.c_str(), value->c_str(), 1) : ::unsetenv(n.c_str());
  if (r != 0) return errno_error(errno);
  return {};
}

std::uint64_t now_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec < 0) return 0;
  // 12 s and 345,678,901 ns give 12,000 + 345 = 12,345 ms.
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint64_t monotonic_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

Sha256Digest sha256(std::string_view bytes) {
  // The digest is fetched once and each thread keeps its context: looking the digest up and
  // making a context on every call took longer than hashing a short text, and an import hashes
  // one for every event.
  static EVP_MD* const kSha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                     &EVP_MD_CTX_free);
  Sha256Digest out{};
  unsigned int len = 0;
  // Initialising resets the context, so nothing of the thread's previous text enters this digest.
  if (!kSha256 || !context || EVP_DigestInit_ex2(context.get(), kSha256, nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), out.data(), &len) != 1) {
    return Sha256Digest{};
  }
  return out;
}

Result<FileInfo> file_info(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // ENOTDIR means that a parent in the path is not a folder, so the path cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return FileInfo{};
    return errno_error(errno);
  }
  FileInfo info;
  info.exists = true;
  info.is_regular = S_ISREG(st.st_mode);
  info.is_directory = S_ISDIR(st.st_mode);
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.modified_unix_seconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  return info;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Status set_modified_time(const std::string& path, std::int64_t unix_seconds) {
  // The first entry is the access time, which is left as it is; the second is the modification
  // time.
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(unix_seconds), 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return errno_error(errno);
  return {};
}

struct ReadOnlyFile::Handle {
  Fd fd;
};

ReadOnlyFile::ReadOnlyFile(std::unique_ptr<Handle> handle) noexcept : handle_(std::move(handle)) {}
// The moved-from object has no handle left and must not be read from, only assigned to or
// destroyed.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&&) noexcept = default;
ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&&) noexcept = default;
// Defaulted here, where Handle is a complete type, as deleting it requires.
ReadOnlyFile::~ReadOnlyFile() = default;

Result<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  // Fd can be neither copied nor moved, so it is built in place inside the new Handle.
  std::unique_ptr<Handle> handle(new Handle{Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC))});
  if (handle->fd.get() < 0) return errno_error(errno);
  return ReadOnlyFile(std::move(handle));
}

// A regular file's size is known, so the bytes go straight into one buffer of that size (and one
// byte more, where the read that finds the end lands); the buffer grows only for a file that
// grows meanwhile or has no size.
Result<std::string> ReadOnlyFile::read_at(std::uint64_t offset, std::size_t limit) {
  constexpr std::size_t kPiece = 65536;
  std::size_t first_size = kPiece;
  struct stat st {};
  if (::fstat(handle_->fd.get(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) >= offset) {
    const std::uint64_t left = static_cast<std::uint64_t>(st.st_size) - offset;
    // The extra byte is left out where adding it would wrap to 0.
    first_size = left < std::numeric_limits<std::size_t>::max() ? static_cast<std::size_t>(left) + 1 : left;
  }
  std::string out;
  std::size_t done = 0;
  // For a 10-byte file read from offset 4 with limit 100, the buffer gets 6 + 1 = 7 bytes, the
  // first pread returns 6, the second returns 0 into the spare byte, and the result is cut to 6.
  while (done < limit) {
    // A full buffer doubles, or grows by kPiece if that is more, but not past the limit. There is
    // thus always room to ask for, and a result of 0 can only mean the end of the file.
    if (done == out.size())
      out.resize(std::min(limit, out.empty() ? first_size : out.size() + std::max(out.size(), kPiece)));
    const ssize_t n =
        ::pread(handle_->fd.get(), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno_error(errno);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

// Owns the mapping. The address stays null for an empty file, and then there is nothing to unmap.
struct MappedFile::View {
  void* address = nullptr;
  std::size_t size = 0;
  ~View() {
    if (address) ::munmap(address, size);
  }
};

MappedFile::MappedFile(std::unique_ptr<View> view) noexcept : view_(std::move(view)) {}
MappedFile::MappedFile(MappedFile&&) noexcept = default;
MappedFile& MappedFile::operator=(MappedFile&&) noexcept = default;
MappedFile::~MappedFile() = default;

// The span is valid as long as the mapping lives; moving the MappedFile does not change the
// address.
std::span<char> MappedFile::bytes() const { return {static_cast<char*>(view_->address), view_->size}; }

Result<MappedFile> MappedFile::open(const std::string& path) {
  // The descriptor is closed on return, but the mapping holds its own reference to the file.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno_error(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno_error(errno);
  // A folder can be opened for reading as well, so the open alone does not rule it out.
  if (!S_ISREG(st.st_mode)) return make_error("not a regular file");
  auto view = std::make_unique<View>();
  // mmap refuses a length of 0, so an empty file keeps the null view.
  if (st.st_size > 0) {
    view->size = static_cast<std::size_t>(st.st_size);
    // MAP_PRIVATE allows writable pages on a descriptor opened only for reading, as changes go to
    // private copies.
    void* address = ::mmap(nullptr, view->size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd.get(), 0);
    if (address == MAP_FAILED) return errno_error(errno);
    // Stored only after success, so that the destructor never unmaps MAP_FAILED.
    view->address = address;
  }
  return MappedFile(std::move(view));
}

Result<std::string> read_file_range(const std::string& path, std::uint64_t offset, std::size_t limit) {
  Result<ReadOnlyFile> file = ReadOnlyFile::open(path);
  if (!file) return file.error();
  return file->read_at(offset, limit);
}

Result<std::string> read_file(const std::string& path) {
  // The largest limit stands for reading to the end of the file.
  return read_file_range(path, 0, std::numeric_limits<std::size_t>::max());
}

Status write_file(const std::string& path, std::string_view bytes, bool flush) {
  // Old content is gone as soon as the open succeeds, so a later failure leaves a short file. The
  // mode applies only to a new file and is reduced by the umask.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return errno_error(errno);
  if (Status written = write_all(fd, bytes); !written) return written;
  if (flush && ::fsync(fd.get()) != 0) return errno_error(errno);
  // Some file systems report a failed write only at close, so it is closed here and not left to
  // the destructor, which drops the result.
  if (fd.close() != 0) return errno_error(errno);
  return {};
}

Status append_file(const std::string& path, std::string_view bytes) {
  // O_APPEND makes each write land at the end as it is at that moment, even when another process
  // has appended since the open.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd.get() < 0) return errno_error(errno);
  if (Status written = write_all(fd, bytes); !written) return written;
  if (fd.close() != 0) return errno_error(errno);
  return {};
}

Status move_file_replace(const std::string& from, const std::string& to) {
  // rename works only within one file system, so a temporary file has to lie on the same one as
  // its target.
  if (::rename(from.c_str(), to.c_str()) != 0) return errno_error(errno);
  return {};
}

Status copy_file_over(const std::string& from, const std::string& to) {
  // The source is held in memory whole and read before the target is opened, so an unreadable
  // source leaves the target untouched.
  Result<std::string> bytes = read_file(from);
  if (!bytes) return bytes.error();
  return write_file(to, *bytes, false);
}

Status remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return errno_error(errno);
  return {};
}

Status remove_directory(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return errno_error(errno);
  return {};
}

// Works upwards by recursion until it meets an existing folder, then creates on the way back: with
// only "a" present, "a/b/c" makes "a/b" and then "a/b/c". An empty path succeeds without doing
// anything.
Status create_directories(const std::string& path) {
  if (path.empty()) return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return errno_error(EEXIST);
  }
  if (const std::optional<std::string_view> parent = path_parent(path); parent && !parent->empty()) {
    if (Status s = create_directories(std::string(*parent)); !s) return s;
  }
  // Another process may have created the folder since the stat above, so EEXIST is no failure.
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return errno_error(errno);
  return {};
}

Result<std::vector<DirEntry>> list_directory(const std::string& path) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(path.c_str()));
  if (!dir) return errno_error(errno);
  std::vector<DirEntry> out;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    // The cleaned name may differ from the one on disk, so the lookup below uses the raw d_name.
    entry.name = sanitize_utf8(name);
    struct stat st {};
    // Links are followed. An entry that cannot be examined, such as a link to nowhere, is still
    // listed with both flags false.
    if (::fstatat(::dirfd(dir.get()), e->d_name, &st, 0) == 0) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.is_regular = S_ISREG(st.st_mode);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

Result<std::string> current_directory() {
  // Given no buffer, getcwd allocates one of the needed size with malloc, so it is released with
  // free.
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return errno_error(errno);
  return std::string(cwd.get());
}

Status set_current_directory(const std::string& path) {
  if (::chdir(path.c_str()) != 0) return errno_error(errno);
  return {};
}

std::string system_error_text(std::uint32_t code) {
  char buf[256];
  // This is the GNU form of strerror_r: the text it returns may be a constant elsewhere and not in
  // buf, so only the returned pointer is used.
  const char* text = ::strerror_r(static_cast<int>(code), buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

void invalidate_window(void*) {}

}  // namespace velmot::os
