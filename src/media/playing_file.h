// The portable rules of finding the file that the player has open: which name to look for,
// how the handle list buffer grows, how many entries count, and when two matches make the
// answer ambiguous. playing_file_win32.cpp takes the handle list and asks Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmot::media {

inline constexpr std::size_t kHandleListFirstBytes = 4096;
inline constexpr std::size_t kHandleListMaxBytes = 0x800000;  // 8 MiB
inline constexpr std::size_t kHandleListHeaderBytes = 16;
inline constexpr std::size_t kHandleEntryBytes = 40;
inline constexpr std::size_t kMaxHandlesExamined = 65536;
inline constexpr std::size_t kFinalPathUnits = 2048;

// The file name the title names (after a final player marker is dropped and blanks trimmed),
// or nothing for an empty text, a bare root or a name of "..". Letter case as written.
std::optional<std::string> title_file_name(std::string_view title);

// Whether a (lower-cased) file name ends in one of the media extensions.
bool has_media_extension(std::string_view lower_name);

// The next buffer size after a length mismatch: the larger of twice the current size and the
// reported need, rounded up to a power of two; nothing once that would pass 8 MiB.
std::optional<std::size_t> next_handle_list_size(std::size_t current, std::size_t reported);

// Both handle lists are a header of two 64-bit words (the number of entries, a reserved word)
// followed by entries of 40 bytes: the process's own snapshot holds the handle value in the
// first 8 bytes of an entry, the system-wide extended list holds the owner's process id at
// byte 8 and the handle value at byte 16. A list shorter than its header holds nothing.

// The handle values of a process snapshot: at most as many as the header counts, the returned
// length holds, and 65 536.
std::vector<std::uint64_t> snapshot_handle_values(std::span<const std::uint8_t> list);
// The handle values that process `process_id` owns in the system-wide list, at most 65 536.
std::vector<std::uint64_t> system_list_handle_values(std::span<const std::uint8_t> list, std::uint64_t process_id);

// Collects the paths whose file name matched. The same file seen twice (equal after ASCII case
// folding) counts once; two different files make the answer ambiguous.
class PlayingFileMatch {
 public:
  // False once the answer is ambiguous: the caller stops looking.
  bool offer(std::string path);
  std::optional<std::string> result() const;

 private:
  std::optional<std::string> candidate_;
  bool ambiguous_ = false;
};

}  // namespace velmot::media
