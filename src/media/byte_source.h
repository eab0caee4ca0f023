// Random access to the bytes of an audio file. The tag reader asks only for the ranges it needs;
// every length it passes has already been bounded by the source's size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "os/os.h"
#include "os/result.h"

namespace velmot::media {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // At most `limit` bytes from `offset`; fewer at the end.
  virtual Result<std::string> read(std::uint64_t offset, std::size_t limit) = 0;
};

// A file opened once, for every range read from it.
class FileSource final : public ByteSource {
 public:
  FileSource(os::ReadOnlyFile file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
  std::uint64_t size() const override { return size_; }
  Result<std::string> read(std::uint64_t offset, std::size_t limit) override;

 private:
  os::ReadOnlyFile file_;
  std::uint64_t size_;
};

// Bytes already in memory (the fuzz target and tests); the bytes must outlive the source.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  Result<std::string> read(std::uint64_t offset, std::size_t limit) override;

 private:
  std::string_view bytes_;
};

// Exactly `length` bytes at `offset`, or an error when the range leaves the source or is longer
// than `cap`; nothing is allocated for a range that fails these checks.
Result<std::string> read_exact(ByteSource& source, std::uint64_t offset, std::uint64_t length, std::uint64_t cap);

}  // namespace velmot::media
