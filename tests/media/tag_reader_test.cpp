#include "media/audio_tag_reader.h"

#include <gtest/gtest.h>

#include "media/fixture_files.h"
#include "media/id3v2_tag.h"
#include "media/recognition.h"
#include "test_support/temp_dir.h"

namespace velmot::media {
namespace {

using namespace testing_fixtures;

enum class Pic { front_jpeg, back_png, front_bmp, other_jpeg };

struct FixtureCase {
  const char* file;
  AudioFormat format;
  TagType chosen;
  std::optional<std::string> album;  // first album item of the chosen tag
  std::optional<std::string> title;
  std::vector<Pic> pictures;
};

const FixtureCase kFixtures[] = {
    {"tags.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"id3v1.mp3", AudioFormat::mpeg, TagType::id3v1, "V1 Album", kTitle, {}},
    {"id3v22.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"id3v23_unsync.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, {Pic::front_jpeg}},
    {"id3v23_unsync_plain.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, {Pic::front_jpeg}},
    {"id3v24_unsync.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, {Pic::front_jpeg}},
    {"id3v23_compressed.mp3", AudioFormat::mpeg, TagType::id3v2, std::nullopt, kTitle, {}},
    {"multi_value.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, {}},
    {"multi_value.ogg", AudioFormat::ogg_vorbis, TagType::vorbis_comments, kAlbum, kTitle, {}},
    {"bmp_cover.mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, std::nullopt, {Pic::front_bmp, Pic::other_jpeg}},
    {"tags.m4a", AudioFormat::mp4, TagType::mp4_ilst, kAlbum, kTitle, {Pic::front_jpeg, Pic::back_png}},
    {"tags.alac", AudioFormat::mp4, TagType::mp4_ilst, kAlbum, kTitle, {Pic::front_jpeg, Pic::back_png}},
    {"title_only.m4b", AudioFormat::mp4, TagType::mp4_ilst, std::nullopt, kTitle, {Pic::front_jpeg, Pic::back_png}},
    {"tags.flac", AudioFormat::flac, TagType::vorbis_comments, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.ogg", AudioFormat::ogg_vorbis, TagType::vorbis_comments, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.opus", AudioFormat::ogg_opus, TagType::vorbis_comments, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.ape", AudioFormat::ape, TagType::ape, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.mpc", AudioFormat::mpc, TagType::ape, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.wv", AudioFormat::wavpack, TagType::ape, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.tta", AudioFormat::tta, TagType::id3v2, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.wma", AudioFormat::asf, TagType::asf, kAlbum, kTitle, {Pic::front_jpeg, Pic::back_png}},
    {"tags.wav", AudioFormat::wav, TagType::id3v2, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.aiff", AudioFormat::aiff, TagType::id3v2, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.dsf", AudioFormat::dsf, TagType::id3v2, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
    {"tags.dff", AudioFormat::dff, TagType::id3v2, kAlbum, kTitle, {Pic::back_png, Pic::front_jpeg}},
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
  EXPECT_EQ(album ? album->text : std::nullopt, c.album);
  EXPECT_EQ(title ? title->text : std::nullopt, c.title);

  const std::string jpeg = fixture_bytes("front.jpg");
  const std::string png = fixture_bytes("back.png");
  const std::string bmp = fixture_bytes("other.bmp");
  ASSERT_EQ(tag->pictures.size(), c.pictures.size());
  for (std::size_t i = 0; i < c.pictures.size(); ++i) {
    SCOPED_TRACE(i);
    const Picture& p = tag->pictures[i];
    switch (c.pictures[i]) {
      case Pic::front_jpeg:
        EXPECT_EQ(p.type, kPictureFrontCover);
        EXPECT_EQ(p.data, jpeg);
        break;
      case Pic::back_png:
        EXPECT_EQ(p.type, c.chosen == TagType::mp4_ilst ? kPictureFrontCover : kPictureBackCover);
        EXPECT_EQ(p.data, png);
        break;
      case Pic::front_bmp:
        EXPECT_EQ(p.type, kPictureFrontCover);
        EXPECT_EQ(p.data, bmp);
        break;
      case Pic::other_jpeg:
        EXPECT_EQ(p.type, kPictureOther);
        EXPECT_EQ(p.data, jpeg);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReadsFixture, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<FixtureCase>& i) {
                           std::string name = i.param.file;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

std::vector<TagType> types_of(const AudioTags& tags) {
  std::vector<TagType> out;
  for (const Tag& t : tags.tags) out.push_back(t.type);
  return out;
}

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

TEST(ReadAudioTags, ContentDecidesOverTheExtension) {
  const std::string flac = fixture_bytes("tags.flac");
  MemorySource source(flac);
  const Result<AudioTags> tags = read_audio_tags(source, "mp3");
  ASSERT_TRUE(tags.ok());
  EXPECT_EQ(tags->format, AudioFormat::flac);

  // Unrecognised content falls back to the extension; a known container without tags is no error.
  const std::string noise(64, 'x');
  MemorySource noise_source(noise);
  const Result<AudioTags> wma = read_audio_tags(noise_source, "WMA");
  ASSERT_TRUE(wma.ok());
  EXPECT_EQ(wma->format, AudioFormat::asf);
  EXPECT_TRUE(wma->tags.empty());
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
    EXPECT_EQ(book_title(path, read_audio_tags(path)), "The Hobbit");
  }
}

std::string syncsafe(std::uint32_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
}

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
  const std::string frames = frame23("TALB", "\0zlib-data"s, 0x0080) + frame23("TALB", "\0Second"s, 0) +
                             frame23("TIT2", "\x01\xFF\xFEO\0k\0\0\0"s, 0) + std::string(8, '\0') +
                             frame23("TALB", "\0After padding"s, 0);
  const std::string tag = "ID3\x03\x00\x00"s + syncsafe(static_cast<std::uint32_t>(frames.size())) + frames;
  const std::optional<Tag> parsed = parse_id3v2(tag);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ(parsed->items.size(), 2u);
  EXPECT_EQ(parsed->items[0], (TagItem{ItemKey::album_title, "Second"}));
  EXPECT_EQ(parsed->items[1], (TagItem{ItemKey::track_title, "Ok"}));
}

}  // namespace
}  // namespace velmot::media
