/*
 * Runs the audio tag reader over fixture files and byte strings built in memory, and checks the
 * format it recognises, the tag it prefers and the album, title and picture found there. The
 * table-driven tests share one path: read_audio_tags gives a Result, chosen_tag picks one tag from
 * it, and first_item fetches the texts to compare. Further tests cover the order of several tags
 * in one file, content that contradicts the extension, the title taken from the folder, and ID3v2
 * parsing at frame level. The tests keep no state between them, so they can run in any order.
 */
#include "media/audio_tag_reader.h"

#include <gtest/gtest.h>

#include "media/cover_art.h"

#include "media/fixture_files.h"
#include "media/id3v2_tag.h"
#include "media/recognition.h"
#include "media/tag_shapes.h"
#include "test_support/temp_dir.h"

namespace velmot::media {
namespace {

using namespace testing_fixtures;

// Names the image a picture must match byte for byte: front_jpeg stands for front.jpg and
// front_bmp for other.bmp.
enum class Pic { front_jpeg, front_bmp };

// Expected result for one file on disk. An empty optional is a claim too: the chosen tag must then
// yield no such text or picture.
struct FixtureCase {
  const char* file;
  AudioFormat format;
  TagType chosen;
  std::optional<std::string> album;  // first album item of the chosen tag
  std::optional<std::string> title;
  std::optional<Pic> cover;  // the first front cover, else the first picture
};

// Rows for files with several tags also pin the preference between them: tags.wav holds a RIFF
// INFO tag ahead of its ID3v2 tag, yet ID3v2 must be chosen. Each file may appear once only,
// because the test name is made from the file name alone.
const FixtureCase kFixtures[] = {
    {"tags.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"id3v1.mp3", AudioFormat::mpeg, TagType::id3v1, "V1 Album", kTitle, std::nullopt},
    {"id3v22.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"id3v23_unsync.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"id3v23_unsync_plain.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"id3v24_unsync.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"id3v23_compressed.mp3", AudioFormat::mpeg, TagType::id3v2, std::nullopt, kTitle, std::nullopt},
    {"multi_value.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, std::nullopt},
    {"multi_value.ogg", AudioFormat::ogg_vorbis, TagType::vorbis_comments, kAlbum, kTitle, std::nullopt},
    {"bmp_cover.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, std::nullopt, Pic::front_bmp},
    {"tags.m4a", AudioFormat::mp4, TagType::mp4_ilst, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.alac", AudioFormat::mp4, TagType::mp4_ilst, kAlbum, kTitle, Pic::front_jpeg},
    {"title_only.m4b", AudioFormat::mp4, TagType::mp4_ilst, std::nullopt, kTitle, Pic::front_jpeg},
    {"tags.flac", AudioFormat::flac, TagType::vorbis_comments, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.ogg", AudioFormat::ogg_vorbis, TagType::vorbis_comments, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.opus", AudioFormat::ogg_opus, TagType::vorbis_comments, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.ape", AudioFormat::ape, TagType::ape, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.mpc", AudioFormat::mpc, TagType::ape, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.wv", AudioFormat::wavpack, TagType::ape, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.tta", AudioFormat::tta, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.wma", AudioFormat::asf, TagType::asf, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.wav", AudioFormat::wav, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.aiff", AudioFormat::aiff, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.dsf", AudioFormat::dsf, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
    {"tags.dff", AudioFormat::dff, TagType::id3v2, kAlbum, kTitle, Pic::front_jpeg},
};

class ReadsFixture : public testing::TestWithParam<FixtureCase> {};

TEST_P(ReadsFixture, ChosenTagItemsAndPictures) {
  const FixtureCase& c = GetParam();
  const Result<AudioTags> tags = read_audio_tags(fixture(c.file));
  ASSERT_TRUE(tags.ok()) << tags.error().text;
  EXPECT_EQ(tags->format, c.format);
  const Tag* tag = chosen_tag(*tags);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->type, c.chosen);
  const TagItem* album = tag->first_item(ItemKey::album_title);
  const TagItem* title = tag->first_item(ItemKey::track_title);
  // A missing item and an item without text both compare as nullopt, so this check does not tell
  // them apart.
  EXPECT_EQ(album ? album->text : std::nullopt, c.album);
  EXPECT_EQ(title ? title->text : std::nullopt, c.title);

  // This must be an ASSERT: once both sides agree and the case expects a cover, the picture can be
  // dereferenced below.
  ASSERT_EQ(tag->picture.has_value(), c.cover.has_value());
  if (!c.cover) return;
  const Picture& p = *tag->picture;
  EXPECT_EQ(p.type, kPictureFrontCover);
  EXPECT_EQ(p.data, fixture_bytes(*c.cover == Pic::front_bmp ? "other.bmp" : "front.jpg"));
  // The size is a field of its own beside the data, so it is checked separately against the bytes
  // loaded.
  EXPECT_EQ(p.size, p.data.size());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReadsFixture, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<FixtureCase>& i) {
                           std::string name = i.param.file;
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so "tags.mp3" becomes "tags_mp3". The cast is needed because
                           // isalnum is undefined for negative char values.
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

class ReadsShape : public testing::TestWithParam<tag_shapes::TagShape> {};

TEST_P(ReadsShape, ChosenTagItemsAndCover) {
  const tag_shapes::TagShape& c = GetParam();
  MemorySource source(c.bytes);
  // Bytes in memory have no file name, so the extension is passed beside them.
  const Result<AudioTags> tags = read_audio_tags(source, c.extension);
  ASSERT_TRUE(tags.ok()) << tags.error().text;
  EXPECT_EQ(tags->format, c.format);
  const Tag* tag = chosen_tag(*tags);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->type, c.chosen);
  const TagItem* album = tag->first_item(ItemKey::album_title);
  const TagItem* title = tag->first_item(ItemKey::track_title);
  EXPECT_EQ(album ? album->text : std::nullopt, c.album);
  EXPECT_EQ(title ? title->text : std::nullopt, c.title);
  const Picture* cover = cover_picture(*tag);
  // Agreement here is what makes dereferencing cover_type safe once cover is known to be non-null.
  ASSERT_EQ(cover != nullptr, c.cover_type.has_value());
  if (!cover) return;
  EXPECT_EQ(cover->type, *c.cover_type);
  EXPECT_EQ(cover->data, c.cover);
}

// Shape names go to GoogleTest unchanged, so a new shape needs a unique name of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, ReadsShape, testing::ValuesIn(tag_shapes::tag_shapes()),
                         [](const testing::TestParamInfo<tag_shapes::TagShape>& i) {
                           return std::string(i.param.name);
                         });

// Reduces the tags to their types, so one comparison checks count and order together.
std::vector<TagType> types_of(const AudioTags& tags) {
  std::vector<TagType> out;
  for (const Tag& t : tags.tags) out.push_back(t.type);
  return out;
}

// The tags carry different album texts, which shows that each keeps its own items and that nothing
// is merged. The order is that of the file, not of preference.
TEST(ReadAudioTags, EveryTagOfAFileInFileOrder) {
  const Result<AudioTags> mp3 = read_audio_tags(fixture("tags.mp3"));
  ASSERT_TRUE(mp3.ok());
  EXPECT_EQ(types_of(*mp3), (std::vector<TagType>{TagType::id3v2, TagType::ape, TagType::id3v1}));
  EXPECT_EQ(mp3->tags[1].first_item(ItemKey::album_title)->text, "APE Album");
  EXPECT_EQ(mp3->tags[2].first_item(ItemKey::album_title)->text, "V1 Album");

  const Result<AudioTags> wav = read_audio_tags(fixture("tags.wav"));
  ASSERT_TRUE(wav.ok());
  EXPECT_EQ(types_of(*wav), (std::vector<TagType>{TagType::riff_info, TagType::id3v2}));
  EXPECT_EQ(wav->tags[0].first_item(ItemKey::album_title)->text, "Info Album");
  EXPECT_EQ(wav->tags[0].first_item(ItemKey::track_title)->text, "Info Title");
}

// Here a missing album also covers content for which no tag is chosen at all.
struct ContentCase {
  const char* name;
  std::string bytes;
  const char* extension;
  AudioFormat format;
  std::optional<std::string> album;  // of the chosen tag
};

std::vector<ContentCase> content_cases() {
  using namespace std::string_literals;
  const std::string mp3 = fixture_bytes("tags.mp3");
  const std::string v1 = fixture_bytes("id3v1.mp3");  // MPEG frames and an ID3v1 tag, no ID3v2
  // A complete ten-byte ID3v2.4 header with size zero, so the noise starts right behind it. The s
  // suffix keeps the zero bytes, at which a plain C string would end.
  const std::string id3_then_noise = "ID3\x04\x00\x00\x00\x00\x00\x00"s + std::string(64, 'x');
  // FF F1 opens an ADTS frame: it shares the sync bits of MPEG audio, but its layer bits are 00,
  // which tells AAC from MP3.
  const std::string adts = "\xFF\xF1\x50\x80"s + std::string(60, '\0');
  // The id3_then_noise bytes give wavpack under "wv" but mpeg under "m4b", so after a leading tag
  // the extension still counts, though not every extension is kept. "WMA" shows that upper case is
  // recognised.
  return {
      {"Mp3NamedM4b", mp3, "m4b", AudioFormat::mpeg, kAlbum},
      {"Mp3NamedWav", mp3, "WAV", AudioFormat::mpeg, kAlbum},
      {"Mp3NamedOgg", mp3, "ogg", AudioFormat::mpeg, kAlbum},
      {"FramesOnlyNamedM4b", v1, "m4b", AudioFormat::mpeg, "V1 Album"},
      {"FramesOnlyNamedWma", v1, "wma", AudioFormat::mpeg, "V1 Album"},
      {"FlacNamedMp3", fixture_bytes("tags.flac"), "mp3", AudioFormat::flac, kAlbum},
      {"AdtsNamedMp3", adts, "mp3", AudioFormat::aac, std::nullopt},
      // A leading ID3v2 tag alone says only that the tags sit at the stream's edges.
      {"Id3v2ThenUnknownNamedWv", id3_then_noise, "wv", AudioFormat::wavpack, std::nullopt},
      {"Id3v2ThenUnknownNamedM4b", id3_then_noise, "m4b", AudioFormat::mpeg, std::nullopt},
      // Content that says nothing leaves the format to the extension.
      {"NoiseNamedWma", std::string(64, 'x'), "WMA", AudioFormat::asf, std::nullopt},
  };
}

TEST(ReadAudioTags, ContentDecidesOverTheExtension) {
  for (const ContentCase& c : content_cases()) {
    SCOPED_TRACE(c.name);
    MemorySource source(c.bytes);
    const Result<AudioTags> tags = read_audio_tags(source, c.extension);
    ASSERT_TRUE(tags.ok()) << tags.error().text;
    EXPECT_EQ(tags->format, c.format);
    const Tag* tag = chosen_tag(*tags);
    // Unlike the tests above, a null tag is allowed here, as some cases hold no tag.
    const TagItem* album = tag ? tag->first_item(ItemKey::album_title) : nullptr;
    EXPECT_EQ(album ? album->text : std::nullopt, c.album);
  }
  // The noise that passes as ASF under "WMA" must fail under "mka", where neither content nor
  // extension settles a format. A missing file and a directory must also come back as error
  // results.
  const std::string noise(64, 'x');
  MemorySource noise_source(noise);
  EXPECT_FALSE(read_audio_tags(noise_source, "mka").ok());
  EXPECT_FALSE(read_audio_tags(fixture("missing.mp3")).ok());
  EXPECT_FALSE(read_audio_tags(std::string(VELMOT_FIXTURES) + "/media").ok());
}

TEST(ReadAudioTags, UnreadableAudioTakesItsTitleFromThePath) {
  test_support::TempDir dir;
  const std::string folder = dir.file("The Hobbit");
  ASSERT_TRUE(os::create_directories(folder));
  for (const char* name : {"01.wma", "01.mka", "01.dsf", "01.dff", "01.alac"}) {
    SCOPED_TRACE(name);
    const std::string path = os::path_join(folder, name);
    ASSERT_TRUE(os::write_file(path, std::string(300, '\x5A'), false));
    EXPECT_TRUE(is_audio_file(path));
    // book_title takes the whole Result, errors included, so there is no ok() check first. The
    // folder name must win over the file name "01".
    EXPECT_EQ(book_title(path, read_audio_tags(path)), "The Hobbit");
  }
}

// Packs 28 bits into four bytes of seven, highest first, leaving each top bit clear. For example,
// 300 is 2 * 128 + 44 and gives 00 00 02 2C. Higher bits are dropped.
std::string syncsafe(std::uint32_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
}

// Builds an ID3v2.3 frame from a four-character id. The size is plain big-endian here, not
// syncsafe as in the tag header, and counts the data without the ten header bytes: "\0Second"
// gives 00 00 00 07.
std::string frame23(const std::string& id, const std::string& data, std::uint16_t flags) {
  const auto n = static_cast<std::uint32_t>(data.size());
  std::string out = id;
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((n >> shift) & 0xFF));
  out.push_back(static_cast<char>(flags >> 8));
  out.push_back(static_cast<char>(flags & 0xFF));
  return out + data;
}

TEST(Id3v2, SkipsCompressedFramesAndStopsAtPadding) {
  using namespace std::string_literals;
  // Flag 0x0080 marks the first album as compressed, so "Second" becomes the first one read. A
  // leading 0 means Latin-1; 01 FF FE means UTF-16, little-endian. The last album lies behind
  // eight zero bytes but inside the declared tag size, so only stopping at the padding keeps it
  // out.
  const std::string frames = frame23("TALB", "\0zlib-data"s, 0x0080) + frame23("TALB", "\0Second"s, 0) +
                             frame23("TIT2", "\x01\xFF\xFEO\0k\0\0\0"s, 0) + std::string(8, '\0') +
                             frame23("TALB", "\0After padding"s, 0);
  // The size in the tag header leaves out the header's own ten bytes, hence frames.size() alone.
  const std::string tag = "ID3\x03\x00\x00"s + syncsafe(static_cast<std::uint32_t>(frames.size())) + frames;
  MemorySource source(tag);
  const std::optional<Tag> parsed = read_id3v2_at(source, 0, tag.size());
  ASSERT_TRUE(parsed.has_value());
  // Exactly two items prove both the skip and the stop; asserting it first also guards the
  // indexing below.
  ASSERT_EQ(parsed->items.size(), 2u);
  EXPECT_EQ(parsed->items[0], (TagItem{ItemKey::album_title, "Second"}));
  EXPECT_EQ(parsed->items[1], (TagItem{ItemKey::track_title, "Ok"}));
}

}  // namespace
}  // namespace velmot::media
