// Damaged and hostile files: the reader never crashes, never asks for more bytes than the file
// has (so nothing it allocates follows a size the file merely claims), and its walks end.
#include <gtest/gtest.h>

#include <algorithm>

#include "media/audio_tag_reader.h"
#include "media/cover_art.h"
#include "media/fixture_files.h"
#include "media/tag_shapes.h"
#include "test_support/temp_dir.h"

namespace velmot::media {
namespace {

using namespace std::string_literals;

// Counts what the reader asks for.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(std::string_view bytes) : inner_(bytes) {}
  std::uint64_t size() const override { return inner_.size(); }
  // The limit is noted before the read, so an oversized request shows up even when the file
  // returns fewer bytes.
  Result<std::string> read(std::uint64_t offset, std::size_t limit) override {
    ++calls;
    largest_request = std::max(largest_request, limit);
    Result<std::string> r = inner_.read(offset, limit);
    total_bytes += r->size();
    return r;
  }
  int calls = 0;
  // The largest limit passed in one call, whatever came back.
  std::size_t largest_request = 0;
  // Bytes actually returned, summed over all reads; a part read twice counts twice.
  std::uint64_t total_bytes = 0;

 private:
  MemorySource inner_;
};

// The fixed-size probes of the first bytes are the only requests that may exceed a tiny file.
constexpr std::size_t kProbeBytes = 290;

// The reader's result with the number of reads it took, for tests that also limit the steps.
struct Outcome {
  Result<AudioTags> tags;
  int calls;
};

// Reads the tags through a CountingSource and checks both byte limits for every input, whether the
// reader succeeds or reports an error. Callers with nothing more to check can drop the result.
Outcome read_bounded(std::string_view bytes, std::string_view extension) {
  CountingSource source(bytes);
  Result<AudioTags> tags = read_audio_tags(source, extension);
  // A size that the file merely claims would show here as a request larger than the file itself.
  EXPECT_LE(source.largest_request, std::max<std::size_t>(bytes.size(), kProbeBytes));
  // Allows about four passes over the file plus four probes: an empty file may cost 1,160 bytes, a
  // file of 1,000 bytes 5,160. Reading the same part again and again would break this limit even
  // with small requests.
  EXPECT_LE(source.total_bytes, 4 * bytes.size() + 4 * kProbeBytes);
  return {std::move(tags), source.calls};
}

// Each name serves twice: as the fixture to load and, after its last dot, as the extension given
// to the reader.
const char* const kFixtureFiles[] = {
    "tags.mp3",       "id3v1.mp3", "id3v22.mp3", "id3v23_unsync.mp3", "id3v24_unsync.mp3", "tags.m4a", "tags.alac",
    "title_only.m4b", "tags.flac", "tags.ogg",   "tags.opus",         "tags.ape",          "tags.mpc", "tags.wv",
    "tags.tta",       "tags.wma",  "tags.wav",   "tags.aiff",         "tags.dsf",          "tags.dff"};

TEST(HostileFiles, EveryTruncationOfEveryFixture) {
  for (const char* file : kFixtureFiles) {
    SCOPED_TRACE(file);
    const std::string bytes = testing_fixtures::fixture_bytes(file);
    // Without this check a missing fixture would pass, with only the empty input tested.
    ASSERT_FALSE(bytes.empty());
    const std::string extension = std::string(file).substr(std::string(file).rfind('.') + 1);
    // Both ends are included: 0 is the empty file, bytes.size() the undamaged one. Each cut leaves
    // some header, size field or value incomplete.
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
      (void)read_bounded(std::string_view(bytes).substr(0, n), extension);
    }
  }
}

TEST(HostileFiles, EveryTruncationOfEveryTagShape) {
  // The same cuts over tags built in code, each shape with its own extension.
  for (const tag_shapes::TagShape& shape : tag_shapes::tag_shapes()) {
    SCOPED_TRACE(shape.name);
    for (std::size_t n = 0; n <= shape.bytes.size(); ++n) {
      (void)read_bounded(std::string_view(shape.bytes).substr(0, n), shape.extension);
    }
  }
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// The low word comes first, and le32 puts the low byte first within it.
std::string le64(std::uint64_t v) {
  return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
}
// The mirror of le64: the high word comes first.
std::string be64(std::uint64_t v) {
  return be32(static_cast<std::uint32_t>(v >> 32)) + be32(static_cast<std::uint32_t>(v));
}
// Keeps 28 bits, seven to a byte: 0x0FFFFFFF, the largest value, becomes 7F 7F 7F 7F, and higher
// bits are lost.
std::string syncsafe(std::uint32_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
}
// The size includes the 8 bytes of size and type, so an empty atom says 8. Cases that need a false
// size write the field by hand instead.
std::string atom(const std::string& type, const std::string& body) {
  return be32(static_cast<std::uint32_t>(8 + body.size())) + type + body;
}
std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The 16 bytes that open every MP4 case, so that the reader goes on to the atoms behind them.
const std::string kFtyp = atom("ftyp", "M4A \0\0\0\0"s);
const std::string kAsfHeaderGuid = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
const std::string kAsfExtendedContentGuid = "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50"s;

struct HostileCase {
  const char* name;
  std::string bytes;
  const char* extension;
};

// Two kinds of damage: small files in which a size, count or pointer claims far more than is
// there, and files with true sizes but so many or so deeply nested parts that an unlimited walk
// would take very long.
std::vector<HostileCase> make_hostile_cases() {
  // Type, MIME length and text, empty description, four zero numbers, then a data length of
  // 0xFFFFFFFF with only three bytes behind it. The block around it in FlacPictureClaims4GiB has a
  // true size, 45, so only the inner length is false.
  const std::string flac_picture_claiming_4gb =
      be32(3) + be32(10) + "image/jpeg" + be32(0) + std::string(16, '\0') + be32(0xFFFFFFFF) + "\xFF\xD8\xFF";
  // The type byte and a false 32-bit length, then two empty UTF-16 strings and three bytes of
  // picture: 12 bytes that claim 4 GiB.
  const std::string asf_picture_claiming_4gb = "\x03"s + le32(0xFFFFFFFF) + "\0\0\0\0"s + "\xFF\xD8\xFF"s;
  const std::string wm_picture_name = "W\0M\0/\0P\0i\0c\0t\0u\0r\0e\0\0\0"s;
  const std::string asf_ext = le32(0) + "\x01\x00"s + "\x18\x00"s + wm_picture_name + "\x01\x00"s +
                              std::string{static_cast<char>(asf_picture_claiming_4gb.size()), 0} +
                              asf_picture_claiming_4gb;
  return {
      {"Id3v2Claims256MiB", "ID3\x04\x00\x00"s + syncsafe(0x0FFFFFFF) + std::string(20, '\0'), "mp3"},
      {"Id3v2FrameClaims4GiB",
       "ID3\x03\x00\x00"s + syncsafe(40) + "TALB" + be32(0xFFFFFFF0) + "\0\0"s + std::string(30, 'a'), "mp3"},
      {"Id3v2ExtendedHeaderPastTheEnd", "ID3\x03\x00\x40"s + syncsafe(12) + be32(0x7FFFFFFF) + std::string(8, '\0'),
       "mp3"},
      {"ApeFooterClaims4GiB",
       std::string(40, '\0') + "APETAGEX" + le32(2000) + le32(0xFFFFFFFF) + le32(0xFFFFFFFF) + le32(0x80000000) +
           std::string(8, '\0'),
       "ape"},
      {"ApeItemClaims4GiB",
       std::string(8, '\0') + le32(0xFFFFFFF0) + le32(0) + "Album\0x"s + "APETAGEX" + le32(2000) + le32(32 + 15) +
           le32(1) + le32(0) + std::string(8, '\0'),
       "wv"},
      {"Mp4MoovLargeSize", kFtyp + be32(1) + "moov" + be64(1ull << 62) + std::string(32, '\0'), "m4a"},
      {"Mp4IlstClaims2GiB",
       kFtyp +
           atom("moov", atom("udta", atom("meta", "\0\0\0\0"s + be32(0x7FFFFFFF) + "ilst" + std::string(16, '\0')))),
       "m4b"},
      {"Mp4ItemClaims2GiB",
       kFtyp + atom("moov", atom("udta", atom("meta", "\0\0\0\0"s + atom("ilst", be32(0x7FFFFFFF) + "covr" +
                                                                                     std::string(8, '\0'))))),
       "m4a"},
      {"Mp4AtomsNestedDeep",
       kFtyp +
           [] {
             // Built from the inside out: an empty "ilst" wrapped 20,000 times, 8 bytes a layer,
             // 160,008 bytes in all. The last layer, i = 19999, is a "moov", so the walk can enter
             // from the top, and a reader that recursed without a limit would go that deep.
             std::string a = atom("ilst", "");
             for (int i = 0; i < 20000; ++i) a = atom(i % 2 ? "moov" : "udta", a);
             return a;
           }(),
       "m4a"},
      {"Mp4ManyTinyAtoms", kFtyp + repeat(atom("free", ""), 100000), "m4a"},
      {"FlacBlockClaims16MiB", "fLaC\x04\xFF\xFF\xFF"s + std::string(16, 'x'), "flac"},
      {"FlacManyEmptyBlocks", "fLaC"s + repeat("\x01\x00\x00\x00"s, 100000), "flac"},
      {"FlacPictureClaims4GiB",
       "fLaC\x86"s + std::string{0, 0, static_cast<char>(flac_picture_claiming_4gb.size())} + flac_picture_claiming_4gb,
       "flac"},
      {"XiphCommentCountClaims4G", "fLaC\x84\x00\x00\x10"s + le32(0) + le32(0xFFFFFFFF) + le32(0xFFFFFFF0) + "ab",
       "flac"},
      {"OggPagesWithoutEnd",
       repeat(
           "OggS\0\x02"s + std::string(8, '\0') + le32(7) + std::string(8, '\0') + "\x01\xFF"s + std::string(255, 'x'),
           3000),
       "ogg"},
      {"OggSegmentTableLongerThanTheFile", "OggS\0\x02"s + std::string(20, '\0') + "\xFF"s + std::string(30, 'x'),
       "mp3"},
      {"OggEmptyPages", repeat("OggS\0\x02"s + std::string(8, '\0') + le32(7) + std::string(8, '\0') + "\x00"s, 50000),
       "opus"},
      {"AsfHeaderClaimsHuge", kAsfHeaderGuid + le64(1ull << 62) + le32(1) + "\x01\x02"s + std::string(16, '\0'), "wma"},
      {"AsfPictureClaims4GiB",
       kAsfHeaderGuid + le64(30 + 24 + asf_ext.size()) + le32(1) + "\x01\x02"s + kAsfExtendedContentGuid +
           le64(24 + asf_ext.size()) + asf_ext,
       "wma"},
      {"RiffChunkClaims4GiB",
       "RIFF"s + le32(0xFFFFFFFF) + "WAVE" + "LIST" + le32(0xFFFFFFF0) + "INFO" + "INAM" + le32(0xFFFFFF00) + "x",
       "wav"},
      {"AiffId3ChunkClaimsMore",
       "FORM"s + be32(100) + "AIFF" + "ID3 " + be32(0x7FFFFFFF) + "ID3\x04\x00\x00"s + syncsafe(100), "aiff"},
      {"DsfPointerPastTheEnd", "DSD "s + le64(28) + le64(100) + le64(1ull << 63) + std::string(8, '\0'), "dsf"},
      {"DffChunkClaimsHuge", "FRM8"s + be64(1ull << 62) + "DSD " + "ID3 " + be64(1ull << 62) + "ID3\x04\x00\x00"s,
       "dff"},
  };
}

TEST(HostileFiles, ClaimedSizesAreNeverTrusted) {
  for (const HostileCase& c : make_hostile_cases()) {
    SCOPED_TRACE(c.name);
    const Outcome out = read_bounded(c.bytes, c.extension);
    // That is 12,304 reads. The files with 100,000 empty atoms or blocks hold far more parts than
    // this, so a walk that read each part's header on its own would go over it.
    EXPECT_LE(out.calls, 3 * 4096 + 16);  // every walk stops after a bounded number of steps
    // An error is a valid answer to a damaged file, so the tags are checked only when there are
    // some.
    if (out.tags.ok()) {
      for (const Tag& tag : out.tags->tags) {
        // Picture bytes can come only from the file, so a kept picture larger than the whole file
        // would mean that its size was believed. A tag without a picture counts as 0.
        EXPECT_LE(tag.picture ? tag.picture->data.size() : 0, c.bytes.size());
      }
    }
  }
}

// picture_size counts the JPEG marker and must be at least 3, or the subtraction below wraps
// round.
std::string id3v24_with_picture(std::size_t picture_size) {
  // Fourteen bytes stand before the picture: encoding, "image/jpeg" with its end byte, type 3 and
  // an empty description.
  std::string data = "\x00image/jpeg\x00\x03\x00"s + "\xFF\xD8\xFF"s + std::string(picture_size - 3, '\x11');
  // ID3v2.4 writes frame sizes in syncsafe form as well, which matters here because the picture is
  // far larger than 127 bytes.
  const std::string frame = "APIC"s + syncsafe(static_cast<std::uint32_t>(data.size())) + "\0\0"s + data;
  return "ID3\x04\x00\x00"s + syncsafe(static_cast<std::uint32_t>(frame.size())) + frame;
}

TEST(HostileFiles, PictureAtTheCoverLimitAndOneByteMore) {
  test_support::TempDir dir;
  const std::string audio = dir.file("book.mp3");
  // The tags come from memory; this file only gives extract_cover_into a real path, and its
  // content has no part in them.
  ASSERT_TRUE(os::write_file(audio, "audio", false));
  // The limit itself is still accepted; one byte more is the first size to be refused.
  for (std::size_t size : {kMaxCoverBytes, kMaxCoverBytes + 1}) {
    SCOPED_TRACE(size);
    const std::string bytes = id3v24_with_picture(size);
    const Outcome out = read_bounded(bytes, "mp3");
    ASSERT_TRUE(out.tags.ok());
    const Tag* tag = chosen_tag(*out.tags);
    ASSERT_NE(tag, nullptr);
    ASSERT_TRUE(tag->picture.has_value());
    // The true size is reported in both cases, so a caller can tell a picture that was too large
    // from one that is empty.
    EXPECT_EQ(tag->picture->size, size);
    EXPECT_EQ(tag->picture->data.size(), size == kMaxCoverBytes ? size : 0);
    // With its bytes left out, the oversized picture yields no cover file.
    EXPECT_EQ(extract_cover_into(dir.file("covers"), audio, *tag).has_value(), size == kMaxCoverBytes);
  }
}

}  // namespace
}  // namespace velmot::media
