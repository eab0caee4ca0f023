/*
 * Serves byte ranges from a file or from memory, and adds a strict read that treats a short result
 * as an error.
 */
#include "media/byte_source.h"

#include <algorithm>

namespace velmot::media {

Result<std::string> FileSource::read(std::uint64_t offset, std::size_t limit) { return file_.read_at(offset, limit); }

Result<std::string> MemorySource::read(std::uint64_t offset, std::size_t limit) {
  // Reading at or past the end gives an empty string, not an error.
  if (offset >= bytes_.size()) return std::string();
  const std::size_t at = static_cast<std::size_t>(offset);
  return std::string(bytes_.substr(at, std::min(limit, bytes_.size() - at)));
}

Result<std::string> read_exact(ByteSource& source, std::uint64_t offset, std::uint64_t length, std::uint64_t cap) {
  // Compares by subtraction because offset + length could wrap; the offset test must come first.
  if (length > cap || offset > source.size() || length > source.size() - offset) {
    return make_error("The tag data lies outside the file.");
  }
  Result<std::string> bytes = source.read(offset, static_cast<std::size_t>(length));
  if (!bytes) return bytes;
  if (bytes->size() != length) return make_error("The file ended inside its tag data.");
  return bytes;
}

}  // namespace velmot::media
