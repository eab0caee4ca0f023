// Reads every tag fixture with TagLib as well and compares album, title and cover picture of the
// tag our reader chooses with the same tag as TagLib sees it. Where TagLib reports something our
// rules read differently, the comparison says why next to the case.
#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "media/audio_tag_reader.h"
#include "media/cover_art.h"
#include "media/tag_shapes.h"
#include "os/os.h"

namespace velmot::media {
namespace {

// What both readers can say about one tag. Picture type is -1 where the format has none.
using TypedPicture = std::pair<int, std::string>;
struct View {
  std::string album;
  std::string title;
  std::vector<TypedPicture> pictures;  // in the tag's order
};

// The cover as the cover rules choose it: the first front cover, else the first picture.
std::optional<TypedPicture> cover_of(const View& v) {
  for (const TypedPicture& p : v.pictures) {
    if (p.first == kPictureFrontCover) return p;
  }
  if (v.pictures.empty()) return std::nullopt;
  return v.pictures.front();
}

std::string text(const TagLib::String& s) { return s.to8Bit(true); }
std::string bytes(const TagLib::ByteVector& v) { return std::string(v.data(), v.size()); }

View of_taglib_tag(const TagLib::Tag* tag) {
  View v;
  if (tag) {
    v.album = text(tag->album());
    v.title = text(tag->title());
  }
  return v;
}

View of_id3v2(TagLib::ID3v2::Tag* tag) {
  View v = of_taglib_tag(tag);
  if (!tag) return v;
  for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    auto* p = static_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
    v.pictures.emplace_back(static_cast<int>(p->type()), bytes(p->picture()));
  }
  // Version 2.2 picture frames arrive converted to APIC frames by TagLib.
  return v;
}

View of_xiph(TagLib::Ogg::XiphComment* tag, const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
  View v = of_taglib_tag(tag);
  for (TagLib::FLAC::Picture* p : pictures) v.pictures.emplace_back(static_cast<int>(p->type()), bytes(p->data()));
  return v;
}

View of_ape(TagLib::APE::Tag* tag) {
  View v = of_taglib_tag(tag);
  if (!tag) return v;
  // TagLib 1.13 has no picture notion for APE; the binary cover items are a description and the
  // image, as our reader takes them, with the type named by the key.
  for (const auto& [key, type] : {std::pair<const char*, int>{"COVER ART (FRONT)", 3}, {"COVER ART (BACK)", 4}}) {
    if (!tag->itemListMap().contains(key)) continue;
    const std::string value = bytes(tag->itemListMap()[key].binaryData());
    v.pictures.emplace_back(type, value.substr(value.find('\0') + 1));
  }
  return v;
}

// TagLib 1.13 reads neither DSF nor DFF; the ID3v2 tag they embed is handed to its MPEG reader.
View of_embedded_id3v2(const std::string& path) {
  Result<std::string> file = os::read_file(path);
  if (!file) return {};
  const std::size_t at = file->find("ID3\x04");
  if (at == std::string::npos) return {};
  TagLib::ByteVector data(file->data() + at, static_cast<unsigned>(file->size() - at));
  TagLib::ByteVectorStream stream(data);
  TagLib::MPEG::File mpeg(&stream, TagLib::ID3v2::FrameFactory::instance());
  return of_id3v2(mpeg.ID3v2Tag());
}

View of_ours(const Tag& tag) {
  View v;
  if (const TagItem* album = tag.first_item(ItemKey::album_title); album && album->text) v.album = *album->text;
  if (const TagItem* title = tag.first_item(ItemKey::track_title); title && title->text) v.title = *title->text;
  if (const Picture* p = cover_picture(tag)) {
    // MP4 cover atoms carry no picture type: TagLib has none, we call them front covers.
    v.pictures.emplace_back(tag.type == TagType::mp4_ilst ? -1 : p->type, p->data);
  }
  return v;
}

struct OracleCase {
  const char* file;
  TagType type;  // the tag compared
  std::function<View(const std::string&)> taglib;
  bool taglib_finds_nothing = false;  // where TagLib misreads the file (see the case)
  // Where the albums differ (see the case): TagLib's and ours.
  const char* taglib_album = nullptr;
  const char* our_album = nullptr;
};

const OracleCase kCases[] = {
    {"tags.mp3", TagType::id3v2,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     }},
    {"tags.mp3", TagType::ape,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_ape(f.APETag());
     }},
    {"tags.mp3", TagType::id3v1,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_taglib_tag(f.ID3v1Tag());
     }},
    {"id3v1.mp3", TagType::id3v1,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_taglib_tag(f.ID3v1Tag());
     }},
    {"id3v22.mp3", TagType::id3v2,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     }},
    // In version 2.3 the extended header's size excludes its own four bytes; TagLib 1.13 skips
    // the size as if it included them, lands four bytes early and takes the zeros for padding.
    // The same frames without the extended header show that the rest agrees.
    {"id3v23_unsync.mp3", TagType::id3v2,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     },
     true},
    // TagLib inflates compressed frames with zlib; our reader depends on nothing beyond the
    // standard library and skips them, so the album falls back to the path rule.
    {"id3v23_compressed.mp3", TagType::id3v2,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     },
     false, "Compressed", ""},
    {"id3v23_unsync_plain.mp3", TagType::id3v2,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     }},
    {"id3v24_unsync.mp3", TagType::id3v2,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     }},
    {"bmp_cover.mp3", TagType::id3v2,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     }},
    // A tag may hold several album values. TagLib's album() joins them with blanks; the book
    // title takes the first album item, so ours is the first value alone.
    {"multi_value.mp3", TagType::id3v2,
     [](const std::string& p) {
       TagLib::MPEG::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     },
     false, "Dune \u2013 \u00C9dition Second Album", "Dune \u2013 \u00C9dition"},
    {"multi_value.ogg", TagType::vorbis_comments,
     [](const std::string& p) {
       TagLib::Ogg::Vorbis::File f(p.c_str());
       return of_xiph(f.tag(), f.tag()->pictureList());
     },
     false, "Dune \u2013 \u00C9dition Second Album", "Dune \u2013 \u00C9dition"},
    {"tags.tta", TagType::id3v2,
     [](const std::string& p) {
       TagLib::TrueAudio::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     }},
    {"tags.aiff", TagType::id3v2,
     [](const std::string& p) {
       TagLib::RIFF::AIFF::File f(p.c_str());
       return of_id3v2(f.tag());
     }},
    {"tags.wav", TagType::id3v2,
     [](const std::string& p) {
       TagLib::RIFF::WAV::File f(p.c_str());
       return of_id3v2(f.ID3v2Tag());
     }},
    // TagLib reads INFO texts as Latin-1; ours are UTF-8 unless invalid. The fixture is ASCII.
    {"tags.wav", TagType::riff_info,
     [](const std::string& p) {
       TagLib::RIFF::WAV::File f(p.c_str());
       return of_taglib_tag(f.InfoTag());
     }},
    {"tags.dsf", TagType::id3v2, of_embedded_id3v2},
    {"tags.dff", TagType::id3v2, of_embedded_id3v2},
    {"tags.flac", TagType::vorbis_comments,
     [](const std::string& p) {
       TagLib::FLAC::File f(p.c_str());
       return of_xiph(f.xiphComment(), f.pictureList());
     }},
    {"tags.ogg", TagType::vorbis_comments,
     [](const std::string& p) {
       TagLib::Ogg::Vorbis::File f(p.c_str());
       return of_xiph(f.tag(), f.tag()->pictureList());
     }},
    {"tags.opus", TagType::vorbis_comments,
     [](const std::string& p) {
       TagLib::Ogg::Opus::File f(p.c_str());
       return of_xiph(f.tag(), f.tag()->pictureList());
     }},
    {"tags.ape", TagType::ape,
     [](const std::string& p) {
       TagLib::APE::File f(p.c_str());
       return of_ape(f.APETag());
     }},
    {"tags.mpc", TagType::ape,
     [](const std::string& p) {
       TagLib::MPC::File f(p.c_str());
       return of_ape(f.APETag());
     }},
    {"tags.wv", TagType::ape,
     [](const std::string& p) {
       TagLib::WavPack::File f(p.c_str());
       return of_ape(f.APETag());
     }},
    {"tags.wma", TagType::asf,
     [](const std::string& p) {
       TagLib::ASF::File f(p.c_str());
       View v = of_taglib_tag(f.tag());
       for (const TagLib::ASF::Attribute& a : f.tag()->attribute("WM/Picture")) {
         const TagLib::ASF::Picture picture = a.toPicture();
         v.pictures.emplace_back(static_cast<int>(picture.type()), bytes(picture.picture()));
       }
       return v;
     }},
    {"tags.m4a", TagType::mp4_ilst,
     [](const std::string& p) {
       TagLib::MP4::File f(p.c_str());
       View v = of_taglib_tag(f.tag());
       for (const TagLib::MP4::CoverArt& c : f.tag()->item("covr").toCoverArtList())
         v.pictures.emplace_back(-1, bytes(c.data()));
       return v;
     }},
    {"tags.alac", TagType::mp4_ilst,
     [](const std::string& p) {
       TagLib::MP4::File f(p.c_str());
       View v = of_taglib_tag(f.tag());
       for (const TagLib::MP4::CoverArt& c : f.tag()->item("covr").toCoverArtList())
         v.pictures.emplace_back(-1, bytes(c.data()));
       return v;
     }},
    {"title_only.m4b", TagType::mp4_ilst,
     [](const std::string& p) {
       TagLib::MP4::File f(p.c_str());
       View v = of_taglib_tag(f.tag());
       for (const TagLib::MP4::CoverArt& c : f.tag()->item("covr").toCoverArtList())
         v.pictures.emplace_back(-1, bytes(c.data()));
       return v;
     }},
};

class TagLibAgrees : public testing::TestWithParam<OracleCase> {};

TEST_P(TagLibAgrees, AlbumTitleAndCover) {
  const OracleCase& c = GetParam();
  const std::string path = std::string(VELMOT_FIXTURES) + "/media/" + c.file;
  Result<AudioTags> ours = read_audio_tags(path);
  ASSERT_TRUE(ours.ok()) << ours.error().text;
  const Tag* tag = nullptr;
  for (const Tag& t : ours->tags) {
    if (t.type == c.type && !tag) tag = &t;
  }
  ASSERT_NE(tag, nullptr);
  const View want = c.taglib(path);
  const View got = of_ours(*tag);
  if (c.taglib_finds_nothing) {
    EXPECT_TRUE(want.album.empty() && want.title.empty() && want.pictures.empty());
    EXPECT_EQ(got.title, "Chapitre 1");
    EXPECT_TRUE(cover_of(got).has_value());
    return;
  }
  EXPECT_FALSE(want.album.empty() && want.title.empty()) << "TagLib found nothing";
  if (c.taglib_album) {
    EXPECT_EQ(want.album, c.taglib_album);
    EXPECT_EQ(got.album, c.our_album);
  } else {
    EXPECT_EQ(got.album, want.album);
  }
  EXPECT_EQ(got.title, want.title);
  EXPECT_EQ(cover_of(got), cover_of(want));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TagLibAgrees, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OracleCase>& i) {
                           std::string name = std::string(i.param.file) + "_" + std::to_string(i.index);
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                           return name;
                         });

// The hand-built shapes of real files, read from memory by both readers.
struct ShapeOracle {
  const char* shape;
  std::function<View(TagLib::IOStream*)> taglib;
  bool compare_cover = true;  // false where TagLib reports pictures otherwise (see the case)
};

View mpeg_id3v2(TagLib::IOStream* stream) {
  TagLib::MPEG::File f(stream, TagLib::ID3v2::FrameFactory::instance());
  return of_id3v2(f.ID3v2Tag());
}

// Not compared, for TagLib 1.13 does not read them: it ends an ID3v2 tag at the first frame whose
// id is not valid (Id3v23InvalidFrameIdIsStepped), and finds no APE tag in front of a Lyrics3v2
// block (ApeBeforeLyrics3v2).
const ShapeOracle kShapeOracles[] = {
    {"Id3v23WithV22FrameIds", mpeg_id3v2},
    {"Id3v23InvalidFrameIdRunsPastTheTag", mpeg_id3v2},
    {"Id3v23ExtendedHeaderFlagWithoutHeader", mpeg_id3v2},
    {"Id3v24ExtendedHeaderFlagWithoutHeader", mpeg_id3v2},
    {"Id3v2LongerThanTheFile", mpeg_id3v2},
    // TagLib 1.13 offers no picture blocks of FLAC in Ogg.
    {"FlacInOgg",
     [](TagLib::IOStream* stream) {
       TagLib::Ogg::FLAC::File f(stream);
       return of_xiph(f.tag(), f.tag() ? f.tag()->pictureList() : TagLib::List<TagLib::FLAC::Picture*>());
     },
     false},
    {"SpeexInOgg",
     [](TagLib::IOStream* stream) {
       TagLib::Ogg::Speex::File f(stream);
       return of_xiph(f.tag(), f.tag()->pictureList());
     }},
    {"VorbisCoverartComment",
     [](TagLib::IOStream* stream) {
       TagLib::Ogg::Vorbis::File f(stream);
       return of_xiph(f.tag(), f.tag()->pictureList());
     }},
    // TagLib lists the COVERART picture beside the picture comment's, in comment order; ours
    // counts only where no picture comment stands.
    {"VorbisCoverartBesidePictureComment",
     [](TagLib::IOStream* stream) {
       TagLib::Ogg::Vorbis::File f(stream);
       return of_xiph(f.tag(), f.tag()->pictureList());
     },
     false},
};

class TagLibAgreesOnShape : public testing::TestWithParam<ShapeOracle> {};

TEST_P(TagLibAgreesOnShape, AlbumTitleAndCover) {
  const ShapeOracle& c = GetParam();
  const std::vector<tag_shapes::TagShape> shapes = tag_shapes::tag_shapes();
  const auto shape =
      std::find_if(shapes.begin(), shapes.end(), [&](const auto& s) { return s.name == std::string(c.shape); });
  ASSERT_NE(shape, shapes.end());
  MemorySource source(shape->bytes);
  const Result<AudioTags> ours = read_audio_tags(source, shape->extension);
  ASSERT_TRUE(ours.ok()) << ours.error().text;
  const Tag* tag = chosen_tag(*ours);
  ASSERT_NE(tag, nullptr);
  TagLib::ByteVector bytes(shape->bytes.data(), static_cast<unsigned>(shape->bytes.size()));
  TagLib::ByteVectorStream stream(bytes);
  const View want = c.taglib(&stream);
  const View got = of_ours(*tag);
  EXPECT_FALSE(want.album.empty() && want.title.empty()) << "TagLib found nothing";
  EXPECT_EQ(got.album, want.album);
  EXPECT_EQ(got.title, want.title);
  if (c.compare_cover) {
    EXPECT_EQ(cover_of(got), cover_of(want));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, TagLibAgreesOnShape, testing::ValuesIn(kShapeOracles),
                         [](const testing::TestParamInfo<ShapeOracle>& i) { return std::string(i.param.shape); });

}  // namespace
}  // namespace velmot::media
