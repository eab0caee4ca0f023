// The tag reader's memory at its peak, counted by this program's own operator new: whatever a
// file's tags hold (millions of frames, tag after tag, a picture larger than the read limit),
// reading them takes a small, fixed amount of memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "media/audio_tag_reader.h"
#include "media/cover_art.h"
#include "test_support/temp_dir.h"

namespace {

// Bytes handed out and not yet freed, counted as the callers asked for them: the header in front
// of each block is left out.
std::atomic<std::size_t> g_live{0};
// The highest value g_live has reached since the test last set this back; the test sets it to the
// live count just before each read.
std::atomic<std::size_t> g_peak{0};
// As wide as the strictest fundamental alignment, so the address after the header is aligned as
// well as malloc's own. A header of only sizeof(std::size_t), often 8 bytes where 16 are needed,
// would misalign every block handed out.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);  // keeps the block's size

// Stores the requested size in front of the block, where counted_delete finds it, and returns the
// address just past that header.
void* counted_new(std::size_t n) {
  void* block = std::malloc(n + kBlockHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = n;
  // fetch_add returns the value before the addition, so adding n again gives the total that
  // includes this block, even when other threads allocate at the same time.
  const std::size_t live = g_live.fetch_add(n) + n;
  std::size_t peak = g_peak.load();
  // A failed exchange loads the current peak into `peak`, so the loop ends when this total is
  // stored or another thread has stored one at least as high.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {}
  return static_cast<char*>(block) + kBlockHeader;
}

void counted_delete(void* p) noexcept {
  // Deleting null is legal, and null has no header to step back to.
  if (!p) return;
  // Back to the address malloc gave: only that one may be freed, and the size must be read from it
  // before the free.
  void* block = static_cast<char*>(p) - kBlockHeader;
  g_live.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

// The nothrow forms report failure as null; an exception leaving this noexcept function would end
// the program.
void* counted_new_nothrow(std::size_t n) noexcept {
  try {
    return counted_new(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// These replace the operators for the whole program, the test framework included. The plain,
// array, nothrow and sized forms must change together: a block from a form without the header,
// given to counted_delete, would be freed at a wrong address.
void* operator new(std::size_t n) { return counted_new(n); }
void* operator new[](std::size_t n) { return counted_new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_new_nothrow(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_new_nothrow(n); }
void operator delete(void* p) noexcept { counted_delete(p); }
void operator delete[](void* p) noexcept { counted_delete(p); }
void operator delete(void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_delete(p); }

namespace velmot::media {
namespace {

using namespace std::string_literals;

// Room for the reader's blocks of the file and what it returns; a tag read whole, or kept item
// by item, needs tens to hundreds of times more.
constexpr std::size_t kReaderBudget = 1u << 20;
// 32 MiB, or 33,554,432 bytes: the cases build tags just below it and pictures just above it.
constexpr std::size_t kReadLimit = 32u << 20;

// The lowest `bytes` bytes of v, highest first: be(0x1234, 3) gives 00 12 34. Higher bytes are
// dropped silently.
std::string be(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// Seven bits to a byte with the top bit clear: 300 becomes 00 00 02 2C, since 2 * 128 + 44 = 300.
// Four bytes hold at most 2^28 - 1.
std::string syncsafe(std::size_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
}
// The size field counts the frames only, not the ten header bytes before them.
std::string id3v2(int major, const std::string& frames) {
  return "ID3"s + static_cast<char>(major) + "\0\0"s + syncsafe(frames.size()) + frames;
}
std::string frame22(const std::string& id, const std::string& data) { return id + be(data.size(), 3) + data; }
std::string frame23(const std::string& id, const std::string& data) { return id + be(data.size(), 4) + "\0\0"s + data; }
// Text encoding, MIME type, picture type, empty description, then jpeg_size bytes that begin with
// the JPEG marker. jpeg_size must be at least 3, or the subtraction wraps round.
std::string apic(std::uint8_t type, std::size_t jpeg_size) {
  return "\0image/jpeg\0"s + static_cast<char>(type) + "\0\xFF\xD8\xFF"s + std::string(jpeg_size - 3, '\x11');
}

// Frames of one text character, repeated until the tag nearly reaches the read limit.
std::string tiny_frames(const std::string& frame, std::size_t tag_bytes) {
  // Whole frames only: 8-byte frames in kReadLimit - 64 bytes give 4,194,296 of them, and the 64
  // bytes leave room for the real album and title.
  std::string out;
  out.reserve(tag_bytes);
  while (out.size() + frame.size() <= tag_bytes) out += frame;
  return out;
}

// The size field leaves out the pad byte that an odd body gets, which keeps the next chunk at an
// even offset.
std::string riff_chunk(const std::string& id, const std::string& body) {
  return id + le32(static_cast<std::uint32_t>(body.size())) + body + (body.size() % 2 ? "\0"s : ""s);
}

// The size counts its own 8-byte header: a body of 5 bytes is written as 13.
std::string atom(const std::string& type, const std::string& body) { return be(8 + body.size(), 4) + type + body; }
// An MP4 item of one "data" atom: type indicator (1 text, 13 JPEG), locale, value.
std::string mp4_item(const std::string& name, std::uint32_t type, const std::string& value) {
  return atom(name, atom("data", be(type, 4) + be(0, 4) + value));
}

// The header stands for MPEG-1 Layer III at 128 kbit/s and 44.1 kHz without padding: 144 * 128000
// / 44100 gives 417 bytes, 4 of header and 413 of zeros.
const std::string kMpegFrame = "\xFF\xFB\x90\x00"s + std::string(413, '\0');

struct MemoryCase {
  const char* name;
  const char* file;
  // A function, so that only one of the large files is in memory at a time and it is gone again
  // before the measuring starts.
  std::function<std::string()> bytes;
  std::string album;
  std::string title;
  // Empty where the tag must report no picture at all.
  std::optional<std::uint8_t> cover_type;
  // Zero beside a cover_type means that the picture is reported but its bytes are not kept.
  std::size_t cover_bytes = 0;  // kept in memory
};

std::vector<MemoryCase> memory_cases() {
  return {
      {"Id3v22OfFourMillionFrames", "book.mp3",
       [] {
         // The wanted values come first; the millions of "a" albums after them must not replace
         // them.
         const std::string frames = frame22("TAL", "\0Dune"s) + frame22("TT2", "\0Part One"s) +
                                    tiny_frames(frame22("TAL", "\0a"s), kReadLimit - 64);
         return id3v2(2, frames) + kMpegFrame;
       },
       "Dune", "Part One", std::nullopt},
      {"Id3v23OfMillionsOfFrames", "book.mp3",
       [] {
         // Each repeated frame is 13 bytes, which makes 2,581,105 of them.
         const std::string frames = frame23("TIT2", "\0Part One"s) + frame23("TALB", "\0Dune"s) +
                                    tiny_frames(frame23("TIT2", "\0b\0"s), kReadLimit - 64);
         return id3v2(3, frames) + kMpegFrame;
       },
       "Dune", "Part One", std::nullopt},
      {"WavOfEightLargeTags", "book.wav",
       [] {
         // A v2.4 tag needs syncsafe frame sizes, yet frame23 serves here: below 128 both forms
         // are the same bytes, and these sizes are 2, 5 and 9.
         const std::string tag = id3v2(4, frame23("TALB", "\0Dune"s) + frame23("TIT2", "\0Part One"s) +
                                              tiny_frames(frame23("TALB", "\0a"s), 4u << 20));
         std::string body = "WAVE"s + riff_chunk("fmt ", std::string(16, '\0'));
         for (int i = 0; i < 8; ++i) body += riff_chunk("id3 ", tag);
         return "RIFF"s + le32(static_cast<std::uint32_t>(body.size())) + body;
       },
       "Dune", "Part One", std::nullopt},
      // The cover decides the choice even when it is too large to read: the small picture after
      // it is not the cover.
      {"FrontCoverOverTheReadLimit", "book.mp3",
       [] {
         return id3v2(3, frame23("TALB", "\0Dune"s) + frame23("APIC", apic(kPictureFrontCover, kReadLimit + 1000)) +
                             frame23("APIC", apic(kPictureOther, 1000)) + frame23("TIT2", "\0Part One"s)) +
                kMpegFrame;
       },
       "Dune", "Part One", kPictureFrontCover, 0},
      {"OtherPictureOverTheReadLimit", "book.mp3",
       [] {
         // The reverse of the case above: an oversized picture of another type must not keep the
         // later front cover from being chosen and read.
         return id3v2(3, frame23("APIC", apic(kPictureOther, kReadLimit + 1000)) +
                             frame23("APIC", apic(kPictureFrontCover, 1000)) + frame23("TALB", "\0Dune"s) +
                             frame23("TIT2", "\0Part One"s)) +
                kMpegFrame;
       },
       "Dune", "Part One", kPictureFrontCover, 1000},
      {"Mp4CoverOverTheReadLimit", "book.m4b",
       [] {
         // Three bytes over the limit with its marker. The tiny second "covr" would fit, but must
         // not take the place of the first.
         const std::string jpeg = "\xFF\xD8\xFF"s + std::string(kReadLimit, '\x11');
         // "\251" is the byte A9 that begins the names of the album and title items.
         const std::string items = mp4_item("\251alb", 1, "Dune") + mp4_item("covr", 13, jpeg) +
                                   mp4_item("covr", 13, "\xFF\xD8\xFF"s) + mp4_item("\251nam", 1, "Part One");
         return atom("ftyp", "M4B \0\0\0\0"s) +
                atom("moov", atom("udta", atom("meta", "\0\0\0\0"s + atom("ilst", items))));
       },
       "Dune", "Part One", kPictureFrontCover, 0},
  };
}

TEST(TagReaderMemory, StaysSmallWhateverTheTagsHold) {
  for (const MemoryCase& c : memory_cases()) {
    SCOPED_TRACE(c.name);
    test_support::TempDir dir;
    const std::string path = dir.file(c.file);
    ASSERT_TRUE(os::write_file(path, c.bytes(), false).ok());

    // Taken after the file is written and its string freed, so the difference below belongs to the
    // reader and the result it returns.
    const std::size_t before = g_live.load();
    g_peak.store(before);
    const Result<AudioTags> tags = read_audio_tags(path);
    // Read at once, before the checks below can allocate and raise the peak.
    const std::size_t peak = g_peak.load() - before;
    EXPECT_LE(peak, kReaderBudget);

    ASSERT_TRUE(tags.ok()) << tags.error().text;
    const Tag* tag = chosen_tag(*tags);
    ASSERT_NE(tag, nullptr);
    const TagItem* album = tag->first_item(ItemKey::album_title);
    const TagItem* title = tag->first_item(ItemKey::track_title);
    EXPECT_EQ(album ? album->text : std::nullopt, c.album);
    EXPECT_EQ(title ? title->text : std::nullopt, c.title);
    ASSERT_EQ(tag->picture.has_value(), c.cover_type.has_value());
    // The lines below dereference the expected type and the picture, so cases without a cover stop
    // here.
    if (!c.cover_type) continue;
    EXPECT_EQ(tag->picture->type, *c.cover_type);
    EXPECT_EQ(tag->picture->data.size(), c.cover_bytes);
    EXPECT_EQ(extract_cover_into(dir.file("covers"), path, *tag).has_value(), c.cover_bytes > 0);
  }
}

}  // namespace
}  // namespace velmot::media
