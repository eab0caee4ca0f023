/*
 * Turns a compiled zone file into ascending transition times with a matching list of offsets, and
 * answers offset and next-change queries on them by binary search. One big-endian cursor walks the
 * bytes in file order and leaves length checks to its callers. The header's counts fix the size of
 * the data block behind it, so each header must be read before its block. Past the last stored
 * transition the footer's rule takes over when there is one.
 */
#include "calendar/zones/tzif.h"

#include <algorithm>
#include <string_view>

namespace velmot::calendar::zones {
namespace {

constexpr std::size_t kHeaderSize = 44;

class ByteReader {
 public:
  explicit ByteReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  // Requires pos_ to stay within the span, since the unsigned subtraction would wrap otherwise.
  // The reads and skip() check nothing, so callers test has() first.
  bool has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
  std::size_t pos() const { return pos_; }
  void skip(std::size_t n) { pos_ += n; }
  std::uint8_t u8() { return bytes_[pos_++]; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | bytes_[pos_++];
    return v;
  }
  std::int64_t i64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | bytes_[pos_++];
    return static_cast<std::int64_t>(v);
  }
  std::span<const unsigned char> rest() const { return bytes_.subspan(pos_); }

 private:
  std::span<const unsigned char> bytes_;
  std::size_t pos_ = 0;
};

struct Header {
  char version = 0;
  std::uint32_t isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt;
};

Result<Header> read_header(ByteReader& r) {
  if (!r.has(kHeaderSize)) return make_error("The zone file is truncated.");
  if (r.u8() != 'T' || r.u8() != 'Z' || r.u8() != 'i' || r.u8() != 'f') {
    return make_error("The zone file does not start with TZif.");
  }
  Header h;
  h.version = static_cast<char>(r.u8());
  r.skip(15);
  h.isutcnt = r.u32();
  h.isstdcnt = r.u32();
  h.leapcnt = r.u32();
  h.timecnt = r.u32();
  h.typecnt = r.u32();
  h.charcnt = r.u32();
  // Transitions name their type in one byte, so more than 256 types could not be addressed. At
  // least one type must exist because read_data takes the initial offset from type 0.
  if (h.typecnt == 0 || h.typecnt > 256 || h.charcnt == 0 || (h.isutcnt != 0 && h.isutcnt != h.typecnt) ||
      (h.isstdcnt != 0 && h.isstdcnt != h.typecnt)) {
    return make_error("The zone file has inconsistent counts.");
  }
  return h;
}

// Computed in 64 bits so that large 32-bit counts cannot wrap. With 2 transitions, 1 type, 4 name
// characters and 8-byte times it gives 16 + 2 + 6 + 4 = 28.
std::uint64_t data_size(const Header& h, std::size_t time_size) {
  return std::uint64_t{h.timecnt} * time_size + h.timecnt + std::uint64_t{h.typecnt} * 6 + h.charcnt +
         std::uint64_t{h.leapcnt} * (time_size + 4) + h.isstdcnt + h.isutcnt;
}

Result<TzifRules> read_data(ByteReader& r, const Header& h, std::size_t time_size) {
  // Covers every read and skip below, and ties the reserved sizes to the bytes really present.
  if (!r.has(data_size(h, time_size))) return make_error("The zone file is truncated.");
  TzifRules rules;
  rules.times.reserve(h.timecnt);
  for (std::uint32_t i = 0; i < h.timecnt; ++i) {
    // The detour through int32_t extends the sign, so a stored 0xFFFFFFFF becomes -1 and not
    // 4294967295.
    const std::int64_t t = time_size == 8 ? r.i64() : static_cast<std::int64_t>(static_cast<std::int32_t>(r.u32()));
    if (!rules.times.empty() && t <= rules.times.back()) {
      return make_error("The zone file's transitions are out of order.");
    }
    rules.times.push_back(t);
  }
  std::vector<std::uint8_t> type_of(h.timecnt);
  for (std::uint8_t& t : type_of) {
    t = r.u8();
    if (t >= h.typecnt) return make_error("The zone file names a missing local time type.");
  }
  std::vector<std::int32_t> type_offsets(h.typecnt);
  for (std::int32_t& off : type_offsets) {
    off = static_cast<std::int32_t>(r.u32());
    r.skip(2);  // isdst and the abbreviation index: not needed for offsets
    if (off == INT32_MIN) return make_error("The zone file has an invalid UTC offset.");
  }
  // Leaves the cursor exactly at the end of the block, where parse_tzif expects the footer.
  r.skip(h.charcnt + std::size_t{h.leapcnt} * (time_size + 4) + h.isstdcnt + h.isutcnt);
  rules.initial_offset = type_offsets[0];
  rules.offsets.reserve(h.timecnt);
  for (std::uint8_t t : type_of) rules.offsets.push_back(type_offsets[t]);
  return rules;
}

}  // namespace

std::int32_t TzifRules::offset_at(std::int64_t unix_seconds) const {
  if (times.empty() || unix_seconds < times.front()) {
    if (times.empty() && footer) return posix_offset_at(*footer, unix_seconds);
    return initial_offset;
  }
  if (unix_seconds >= times.back() && footer) return posix_offset_at(*footer, unix_seconds);
  // Finds the first transition after the instant; the one before it is in force. With times {100,
  // 200}, the instant 100 yields index 1 and so offsets[0]. The early return above keeps the index
  // from going below zero.
  const auto it = std::upper_bound(times.begin(), times.end(), unix_seconds);
  return offsets[static_cast<std::size_t>(it - times.begin()) - 1];
}

std::optional<std::int64_t> TzifRules::next_transition(std::int64_t unix_seconds) const {
  const auto it = std::upper_bound(times.begin(), times.end(), unix_seconds);
  if (it != times.end()) return *it;
  if (footer) return posix_next_transition(*footer, unix_seconds);
  return std::nullopt;
}

Result<TzifRules> parse_tzif(std::span<const unsigned char> bytes) {
  ByteReader r(bytes);
  Result<Header> v1 = read_header(r);
  if (!v1) return v1.error();
  if (v1->version == 0) return read_data(r, *v1, 4);
  if (!r.has(data_size(*v1, 4))) return make_error("The zone file is truncated.");
  // Later versions repeat the header and data with 64-bit times, so the 32-bit block is passed
  // over unread.
  r.skip(data_size(*v1, 4));
  Result<Header> v2 = read_header(r);
  if (!v2) return v2.error();
  Result<TzifRules> rules = read_data(r, *v2, 8);
  if (!rules) return rules;
  // The footer: a newline, a POSIX TZ string (possibly empty), a newline.
  const std::span<const unsigned char> rest = r.rest();
  const std::string_view tail(reinterpret_cast<const char*>(rest.data()), rest.size());
  // Starts at 1 to pass the opening newline. For "\nUTC0\n" end is 5 and the string is the 4
  // characters "UTC0".
  const std::size_t end = tail.find('\n', 1);
  if (tail.empty() || tail[0] != '\n' || end == std::string_view::npos) {
    return make_error("The zone file's footer is malformed.");
  }
  const std::string_view tz = tail.substr(1, end - 1);
  // An empty string leaves the footer unset, so the last stored offset holds from then on.
  if (!tz.empty()) {
    rules->footer = parse_posix_tz(tz);
    if (!rules->footer) return make_error("The zone file's footer is malformed.");
  }
  return rules;
}

}  // namespace velmot::calendar::zones
