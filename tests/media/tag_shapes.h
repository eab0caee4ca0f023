// Tag layouts that real files carry although the formats' own descriptions do not foresee them,
// each built here byte by byte, with the album, title and cover the tag reader should find in
// it, and beside them the damaged forms that must still be read as before. The tag reader's
// tests, its TagLib comparison and its hostile-input tests read the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "media/audio_tags.h"

namespace velmot::media::tag_shapes {

using namespace std::string_literals;

inline std::string be(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}
inline std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}
inline std::string syncsafe(std::size_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F), static_cast<char>((n >> 7) & 0x7F),
          static_cast<char>(n & 0x7F)};
}

inline std::string base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = (group << 8) | (k < n ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) out.push_back(k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=');
  }
  return out;
}

// Two small pictures that begin as a JPEG and a PNG do, so the cover rules take them.
inline const std::string kJpeg = "\xFF\xD8\xFF\xE0 a cover drawn by hand"s;
inline const std::string kPng = "\x89PNG\r\n\x1A\n another picture"s;
inline const std::string kAlbum = "Dune";
inline const std::string kTitle = "Part One";

// One MPEG-1 layer III frame of silence, so a file is audio after its tags.
inline const std::string kMpegFrame = "\xFF\xFB\x90\x00"s + std::string(413, '\0');

// ---- ID3v2 ----
inline std::string id3v2(int major, std::uint8_t flags, const std::string& frames, std::size_t claimed) {
  return "ID3"s + static_cast<char>(major) + '\0' + static_cast<char>(flags) + syncsafe(claimed) + frames;
}
inline std::string id3v2(int major, std::uint8_t flags, const std::string& frames) {
  return id3v2(major, flags, frames, frames.size());
}
// A frame with a four-byte id field and a plain (2.3) or syncsafe (2.4) size.
inline std::string frame(int major, const std::string& id, const std::string& data) {
  return id + (major == 4 ? syncsafe(data.size()) : be(data.size(), 4)) + "\0\0"s + data;
}
inline std::string text(const std::string& s) { return '\0' + s; }  // Latin-1
inline std::string apic(std::uint8_t type, const std::string& mime, const std::string& data) {
  return "\0"s + mime + '\0' + static_cast<char>(type) + "\0"s + data;
}
// The 2.2 picture body: a three-letter image format instead of the MIME type.
inline std::string pic(std::uint8_t type, const std::string& format, const std::string& data) {
  return "\0"s + format + static_cast<char>(type) + "\0"s + data;
}

// ---- the end of a stream: APEv2, Lyrics3v2, ID3v1 ----
inline std::string ape_item(const std::string& key, std::uint32_t flags, const std::string& value) {
  return le(value.size(), 4) + le(flags, 4) + key + '\0' + value;
}
inline std::string apev2(const std::vector<std::string>& items) {
  std::string body;
  for (const std::string& item : items) body += item;
  const auto head = [&](std::uint32_t flags) {
    return "APETAGEX"s + le(2000, 4) + le(body.size() + 32, 4) + le(items.size(), 4) + le(flags, 4) +
           std::string(8, '\0');
  };
  return head(0xA0000000) + body + head(0x80000000);
}
// Fields of a three-letter id and a five-digit size; the block ends in its six-digit size.
inline std::string lyrics3v2(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string block = "LYRICSBEGIN";
  for (const auto& [id, value] : fields) {
    const std::string size = std::to_string(value.size());
    block += id + std::string(5 - size.size(), '0') + size + value;
  }
  const std::string size = std::to_string(block.size());
  return block + std::string(6 - size.size(), '0') + size + "LYRICS200";
}
inline std::string id3v1(const std::string& title, const std::string& album) {
  const auto field = [](const std::string& s) { return s + std::string(30 - s.size(), '\0'); };
  return "TAG"s + field(title) + field("Artist") + field(album) + "2001" + field("") + "\xFF"s;
}

// ---- Ogg ----
inline std::uint32_t ogg_crc(const std::string& page) {
  std::uint32_t crc = 0;
  for (char c : page) {
    crc ^= static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}
// A page of whole packets; `type` 2 begins the stream, 4 ends it.
inline std::string ogg_page(std::uint8_t type, std::uint32_t sequence, const std::vector<std::string>& packets) {
  std::string lacing;
  std::string body;
  for (const std::string& packet : packets) {
    for (std::size_t left = packet.size();; left -= 255) {
      lacing.push_back(static_cast<char>(left < 255 ? left : 255));
      if (left < 255) break;
    }
    body += packet;
  }
  std::string page = "OggS\0"s + static_cast<char>(type) + le(0, 8) + le(0x5EED, 4) + le(sequence, 4) + le(0, 4) +
                     static_cast<char>(lacing.size()) + lacing + body;
  const std::string crc = le(ogg_crc(page), 4);
  page.replace(22, 4, crc);
  return page;
}
inline std::string vorbis_comments(const std::vector<std::string>& comments) {
  std::string out = le(9, 4) + "hand-made" + le(comments.size(), 4);
  for (const std::string& c : comments) out += le(c.size(), 4) + c;
  return out;
}
inline std::string flac_picture(std::uint32_t type, const std::string& mime, const std::string& data) {
  return be(type, 4) + be(mime.size(), 4) + mime + be(0, 4) + std::string(16, '\0') + be(data.size(), 4) + data;
}
inline std::string flac_block(int type, bool last, const std::string& body) {
  return static_cast<char>((last ? 0x80 : 0) | type) + be(body.size(), 3) + body;
}
// 4096-sample blocks, 44.1 kHz, one channel of 16 bits, length unknown.
inline const std::string kFlacStreamInfo =
    be(4096, 2) + be(4096, 2) + be(0, 3) + be(0, 3) + be((44100ull << 44) | (15ull << 36), 8) + std::string(16, '\0');
inline const std::string kVorbisIdHeader =
    "\x01vorbis"s + le(0, 4) + "\x01"s + le(8000, 4) + le(0, 4) + le(32000, 4) + le(0, 4) + "\xB8\x01"s;
inline const std::string kSpeexHeader = "Speex   1.2"s + std::string(17, '\0') + le(1, 4) + le(80, 4) + le(16000, 4) +
                                        le(1, 4) + le(4, 4) + le(1, 4) + le(0xFFFFFFFF, 4) + le(320, 4) + le(0, 4) +
                                        le(1, 4) + le(0, 4) + le(0, 4) + le(0, 4);

inline std::string ogg_vorbis(const std::vector<std::string>& comments) {
  return ogg_page(2, 0, {kVorbisIdHeader}) +
         ogg_page(0, 1, {"\x03vorbis"s + vorbis_comments(comments) + "\x01"s, "\x05vorbis"s + std::string(40, '\0')}) +
         ogg_page(4, 2, {std::string(20, '\0')});
}

struct TagShape {
  const char* name;
  std::string bytes;
  const char* extension;
  AudioFormat format;
  TagType chosen;
  std::optional<std::string> album;
  std::optional<std::string> title;
  std::optional<std::uint8_t> cover_type;
  std::string cover;  // the cover's bytes, when there is one
};
inline void PrintTo(const TagShape& shape, std::ostream* out) { *out << shape.name; }

inline std::vector<TagShape> tag_shapes() {
  const std::string album = "ALBUM=" + kAlbum;
  const std::string title = "TITLE=" + kTitle;
  const std::string front_picture = flac_picture(kPictureFrontCover, "image/jpeg", kJpeg);
  return {
      // A popular store's player writes 2.3 frame headers around the three-letter 2.2 ids.
      {"Id3v23WithV22FrameIds",
       id3v2(3, 0,
             frame(3, "TAL\0"s, text(kAlbum)) + frame(3, "TT2\0"s, text(kTitle)) +
                 frame(3, "PIC\0"s, pic(kPictureFrontCover, "JPG", kJpeg)) + frame(3, "TCO\0"s, text("Books"))) +
           kMpegFrame,
       "mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, kPictureFrontCover, kJpeg},
      {"Id3v23InvalidFrameIdIsStepped",
       id3v2(3, 0,
             frame(3, "TALB", text(kAlbum)) + frame(3, "t@g!", "\x01\x02\x03\x04\x05"s) +
                 frame(3, "TIT2", text(kTitle)) + frame(3, "APIC", apic(kPictureFrontCover, "image/jpeg", kJpeg))) +
           kMpegFrame,
       "mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, kPictureFrontCover, kJpeg},
      // An invalid id whose size would leave the tag ends the frames: that size cannot be right.
      {"Id3v23InvalidFrameIdRunsPastTheTag",
       id3v2(3, 0, frame(3, "TALB", text(kAlbum)) + "t@g!"s + be(4096, 4) + "\0\0"s + frame(3, "TIT2", text(kTitle))) +
           kMpegFrame,
       "mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, std::nullopt, std::nullopt, ""},
      {"Id3v23ExtendedHeaderFlagWithoutHeader",
       id3v2(3, 0x40, frame(3, "TALB", text(kAlbum)) + frame(3, "TIT2", text(kTitle))) + kMpegFrame, "mp3",
       AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, std::nullopt, ""},
      {"Id3v24ExtendedHeaderFlagWithoutHeader",
       id3v2(4, 0x40, frame(4, "TIT2", text(kTitle)) + frame(4, "TALB", text(kAlbum))) + kMpegFrame, "mp3",
       AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, std::nullopt, ""},
      // A download cut short: the tag claims 4 KiB more than the file holds and its last frame
      // is cut; the frames wholly inside the file are read.
      {"Id3v2LongerThanTheFile",
       [] {
         const std::string frames = frame(4, "TALB", text(kAlbum)) + frame(4, "TIT2", text(kTitle)) +
                                    frame(4, "APIC", apic(kPictureFrontCover, "image/jpeg", kJpeg));
         const std::string cut = "TPE1"s + syncsafe(200) + "\0\0\0Frank"s;
         return id3v2(4, 0, frames + cut, frames.size() + 4096);
       }(),
       "mp3", AudioFormat::mpeg, TagType::id3v2, kAlbum, kTitle, kPictureFrontCover, kJpeg},
      {"ApeBeforeLyrics3v2",
       kMpegFrame +
           apev2({ape_item("Album", 0, kAlbum), ape_item("Title", 0, kTitle),
                  ape_item("Cover Art (Front)", 2, "cover.jpg\0"s + kJpeg)}) +
           lyrics3v2({{"IND", "10"}, {"LYR", "[00:01]Hello"}}) + id3v1("V1 Title", "V1 Album"),
       "mp3", AudioFormat::mpeg, TagType::ape, kAlbum, kTitle, kPictureFrontCover, kJpeg},
      // The Ogg FLAC mapping: a first packet with the stream info, then one metadata block per
      // packet, the comments first.
      {"FlacInOgg",
       ogg_page(2, 0, {"\177FLAC\x01\x00"s + be(2, 2) + "fLaC" + flac_block(0, false, kFlacStreamInfo)}) +
           ogg_page(0, 1, {flac_block(4, false, vorbis_comments({title, album}))}) +
           ogg_page(0, 2, {flac_block(6, true, front_picture)}) + ogg_page(4, 3, {"\xFF\xF8"s + std::string(14, '\0')}),
       "oga", AudioFormat::ogg_flac, TagType::vorbis_comments, kAlbum, kTitle, kPictureFrontCover, kJpeg},
      {"SpeexInOgg",
       ogg_page(2, 0, {kSpeexHeader}) +
           ogg_page(0, 1, {vorbis_comments({album, title, "METADATA_BLOCK_PICTURE=" + base64(front_picture)})}) +
           ogg_page(4, 2, {std::string(38, '\0')}),
       "spx", AudioFormat::ogg_speex, TagType::vorbis_comments, kAlbum, kTitle, kPictureFrontCover, kJpeg},
      {"VorbisCoverartComment", ogg_vorbis({album, title, "COVERARTMIME=image/jpeg", "COVERART=" + base64(kJpeg)}),
       "ogg", AudioFormat::ogg_vorbis, TagType::vorbis_comments, kAlbum, kTitle, kPictureOther, kJpeg},
      // The older comment counts only where no picture structure stands, wherever it comes.
      {"VorbisCoverartBesidePictureComment",
       ogg_vorbis({"COVERART=" + base64(kJpeg), album,
                   "METADATA_BLOCK_PICTURE=" + base64(flac_picture(kPictureBackCover, "image/png", kPng)), title}),
       "ogg", AudioFormat::ogg_vorbis, TagType::vorbis_comments, kAlbum, kTitle, kPictureBackCover, kPng},
  };
}

}  // namespace velmot::media::tag_shapes
