/*
 * Turns the picture in a tag into a plain file named by a hash of the audio file's path, size and
 * time and of the picture itself. An unchanged audio file thus leads to the same name, and a file
 * already there is returned without a write. extract_cover settles the folder and
 * extract_cover_into does the rest; a step that fails gives nothing.
 */
#include "media/cover_art.h"

#include <cstdio>

#include "os/local_app_data.h"
#include "os/os.h"
#include "os/path.h"
#include "os/text.h"

namespace velmot::media {

namespace {

constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

void fnv1a(std::uint64_t& hash, std::string_view bytes) {
  for (char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= kFnvPrime;
  }
}

// Feeds eight bytes, lowest first, so the hash does not depend on the machine's byte order: 0x0102
// goes in as 02, 01 and six zeros.
void fnv1a_le64(std::uint64_t& hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (value >> (8 * i)) & 0xFF;
    hash *= kFnvPrime;
  }
}

bool starts_with(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

}  // namespace

std::optional<std::string_view> cover_extension(std::string_view picture) {
  using namespace std::string_view_literals;
  if (starts_with(picture, "\xFF\xD8\xFF"sv)) return "jpg";
  if (starts_with(picture, "\x89PNG\r\n\x1A\n"sv)) return "png";
  if (starts_with(picture, "GIF8"sv)) return "gif";
  // The sv literals keep the zero bytes in these marks; as a plain C string the second would end
  // after "MM".
  if (starts_with(picture, "II\x2A\x00"sv) || starts_with(picture, "MM\x00\x2A"sv)) return "tiff";
  return std::nullopt;
}

// The pointer leads into the tag, so it must not outlive the tag or its picture.
const Picture* cover_picture(const Tag& tag) { return tag.picture ? &*tag.picture : nullptr; }

std::uint64_t cover_hash(std::string_view audio_path, std::uint64_t size, std::uint64_t modified_seconds,
                         std::string_view picture) {
  std::uint64_t hash = kFnvOffsetBasis;
  fnv1a(hash, os::ascii_lower(audio_path));
  fnv1a_le64(hash, size);
  fnv1a_le64(hash, modified_seconds);
  fnv1a(hash, picture);
  return hash;
}

std::optional<std::string> covers_folder() {
  std::string base;
  if (std::optional<std::string> local = os::local_app_data()) {
    base = std::move(*local);
  } else if (Result<std::string> cwd = os::current_directory()) {
    base = *cwd;
  } else {
    return std::nullopt;
  }
  return os::path_join(os::path_join(base, "Quorlin"), "covers");
}

std::optional<std::string> extract_cover(std::string_view audio_path, const Tag& tag) {
  if (!cover_picture(tag)) return std::nullopt;
  const std::optional<std::string> folder = covers_folder();
  if (!folder) return std::nullopt;
  return extract_cover_into(*folder, audio_path, tag);
}

std::optional<std::string> extract_cover_into(const std::string& folder, std::string_view audio_path, const Tag& tag,
                                              const os::ReplaceSteps& steps) {
  const Picture* picture = cover_picture(tag);
  if (!picture || picture->data.empty() || picture->data.size() > kMaxCoverBytes) return std::nullopt;
  if (!os::create_directories(folder)) return std::nullopt;
  const std::optional<std::string_view> extension = cover_extension(picture->data);
  if (!extension) return std::nullopt;

  // Both stay 0 when the file cannot be looked up, and a time before 1970 counts as 0; path and
  // picture still go into the name.
  std::uint64_t size = 0;
  std::uint64_t modified = 0;
  if (Result<os::FileInfo> info = os::file_info(std::string(audio_path)); info && info->exists) {
    size = info->size;
    modified = info->modified_unix_seconds > 0 ? static_cast<std::uint64_t>(info->modified_unix_seconds) : 0;
  }
  // Sixteen hex digits, padded with zeros, and the terminator: 0x1f becomes 000000000000001f.
  char name[17];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(cover_hash(audio_path, size, modified, picture->data)));
  const std::string target = os::path_join(folder, std::string(name) + "." + std::string(*extension));

  // The picture's bytes are part of the hash, so a regular file of this name is taken as the same
  // cover without comparing contents.
  if (Result<os::FileInfo> existing = os::file_info(target); existing && existing->exists && existing->is_regular) {
    return target;
  }
  const std::string temporary = os::path_join(folder, std::string(name) + ".tmp");
  if (!os::replace_file(temporary, target, picture->data, steps)) return std::nullopt;
  return target;
}

}  // namespace velmot::media
