/*
 * Decides which audio format a source holds and hands it to the reader for that format. The first
 * bytes and those after a leading ID3v2 tag are examined first, and the extension is used as a
 * fallback when they give no answer. Opening by path checks the file, wraps it in a ByteSource and
 * then takes the same route as any other source. The tag readers return no status, so unreadable
 * tags show up as missing ones and not as an error.
 */
#include "media/audio_tag_reader.h"

#include <optional>

#include "media/edge_tags.h"
#include "media/format_readers.h"
#include "os/os.h"
#include "os/path.h"
#include "os/text.h"

namespace velmot::media {

namespace {

// Enough for an Ogg page header with a full segment table and the start of its packet.
constexpr std::size_t kHeadBytes = 27 + 255 + 8;

// A plain guess from the name: "ogg" gives Vorbis although the container may hold another codec,
// which the content check can tell apart.
std::optional<AudioFormat> format_of_extension(std::string_view extension) {
  const std::string e = os::ascii_lower(extension);
  if (e == "mp3" || e == "mp2") return AudioFormat::mpeg;
  if (e == "aac") return AudioFormat::aac;
  if (e == "m4a" || e == "m4b" || e == "alac" || e == "mp4") return AudioFormat::mp4;
  if (e == "flac") return AudioFormat::flac;
  if (e == "ogg" || e == "oga") return AudioFormat::ogg_vorbis;
  if (e == "opus") return AudioFormat::ogg_opus;
  if (e == "spx") return AudioFormat::ogg_speex;
  if (e == "ape") return AudioFormat::ape;
  if (e == "mpc") return AudioFormat::mpc;
  if (e == "tta") return AudioFormat::tta;
  if (e == "wv") return AudioFormat::wavpack;
  if (e == "wma" || e == "asf") return AudioFormat::asf;
  if (e == "wav") return AudioFormat::wav;
  if (e == "aiff" || e == "aif") return AudioFormat::aiff;
  if (e == "dsf") return AudioFormat::dsf;
  if (e == "dff") return AudioFormat::dff;
  return std::nullopt;
}

// An MPEG audio frame header (version, layer, bitrate and sample rate not reserved) or an ADTS
// header, the frame of a raw AAC stream.
std::optional<AudioFormat> format_of_frame_sync(std::string_view b) {
  if (b.size() < 3) return std::nullopt;
  const auto b0 = static_cast<std::uint8_t>(b[0]);
  const auto b1 = static_cast<std::uint8_t>(b[1]);
  const auto b2 = static_cast<std::uint8_t>(b[2]);
  if (b0 != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
  // The mask ignores the MPEG version bit and the checksum bit: 0xF1 & 0xF6 is 0xF0 and means AAC,
  // while 0xFB gives 0xF2 and goes on. This must come before the next test, which rejects the
  // layer value 0 that ADTS uses.
  if ((b1 & 0xF6) == 0xF0) return AudioFormat::aac;
  // The bytes FF FB 90 give version 3, layer 1, bitrate 9 and sample rate 0, none of them
  // reserved, so they count as MPEG audio.
  const bool reserved = ((b1 >> 3) & 3) == 1 || ((b1 >> 1) & 3) == 0 || (b2 >> 4) == 15 || ((b2 >> 2) & 3) == 3;
  if (reserved) return std::nullopt;
  return AudioFormat::mpeg;
}

// Formats whose streams carry their tags at the edges, as a file beginning with an ID3v2 tag does.
bool is_edge_tagged(AudioFormat format) {
  // Keep this list in step with the formats that read_tags_of sends to read_edge_tags.
  return format == AudioFormat::mpeg || format == AudioFormat::aac || format == AudioFormat::ape ||
         format == AudioFormat::mpc || format == AudioFormat::tta || format == AudioFormat::wavpack;
}

// What the first bytes say; `after_id3` are the bytes that follow a leading ID3v2 tag. The
// extension only names the stream when the content shows no more than a leading ID3v2 tag.
std::optional<AudioFormat> format_of_content(std::string_view head, std::string_view after_id3,
                                             std::optional<AudioFormat> by_extension) {
  // substr shortens to what is there, so input shorter than the magic compares unequal and needs
  // no length test.
  auto starts = [](std::string_view b, std::string_view magic) { return b.substr(0, magic.size()) == magic; };
  if (starts(head, "OggS") && head.size() > 27) {
    // Byte 26 holds the number of segment table entries, one byte each. With one segment the
    // packet starts at 28; with 255 it starts at 282, leaving the 8 bytes that the longest magic
    // needs within kHeadBytes.
    const std::size_t body_at = 27 + static_cast<std::uint8_t>(head[26]);
    // substr throws when its start lies past the end, so this check must come first.
    if (body_at > head.size()) return std::nullopt;
    const std::string_view body = head.substr(body_at);
    if (starts(body, "OpusHead")) return AudioFormat::ogg_opus;
    if (starts(body, "\x01vorbis")) return AudioFormat::ogg_vorbis;
    // Written in octal because a hex escape would also take in the F that follows.
    if (starts(body, "\177FLAC")) return AudioFormat::ogg_flac;
    if (starts(body, "Speex   ")) return AudioFormat::ogg_speex;
    return std::nullopt;
  }
  // The first four bytes are the box size, so the marker sits at offset 4.
  if (head.size() >= 8 && head.substr(4, 4) == "ftyp") return AudioFormat::mp4;
  if (starts(head, "RIFF") && head.size() >= 12 && head.substr(8, 4) == "WAVE") return AudioFormat::wav;
  if (starts(head, "FORM") && head.size() >= 12 && (head.substr(8, 4) == "AIFF" || head.substr(8, 4) == "AIFC")) {
    return AudioFormat::aiff;
  }
  if (starts(head, "DSD ")) return AudioFormat::dsf;
  if (starts(head, "FRM8")) return AudioFormat::dff;
  if (begins_with_asf_header(head)) return AudioFormat::asf;
  // From here on the formats may follow an ID3v2 tag. Without such a tag, after_id3 is the head
  // itself, so the same tests serve both cases.
  if (starts(after_id3, "fLaC")) return AudioFormat::flac;
  if (starts(after_id3, "MAC ")) return AudioFormat::ape;
  if (starts(after_id3, "MPCK") || starts(after_id3, "MP+")) return AudioFormat::mpc;
  if (starts(after_id3, "TTA1")) return AudioFormat::tta;
  if (starts(after_id3, "wvpk")) return AudioFormat::wavpack;
  // Comes after the magic strings because a few sync bits match by chance far more easily.
  if (std::optional<AudioFormat> stream = format_of_frame_sync(after_id3)) return stream;
  // Nothing after the ID3v2 tag was recognised. An extension of "ape" is believed here, but "flac"
  // is not edge tagged and gives MPEG.
  if (starts(head, "ID3")) return by_extension && is_edge_tagged(*by_extension) ? *by_extension : AudioFormat::mpeg;
  return std::nullopt;
}

void read_tags_of(AudioFormat format, ByteSource& source, std::vector<Tag>& tags) {
  // There is no default case, so compilers that warn about unhandled enumerators can point here
  // when a format is added.
  switch (format) {
    case AudioFormat::mpeg:
    case AudioFormat::aac:
    case AudioFormat::ape:
    case AudioFormat::mpc:
    case AudioFormat::tta:
    case AudioFormat::wavpack: read_edge_tags(source, tags); return;
    case AudioFormat::mp4: read_mp4_tags(source, tags); return;
    case AudioFormat::flac: read_flac_tags(source, tags); return;
    case AudioFormat::ogg_vorbis:
    case AudioFormat::ogg_opus:
    case AudioFormat::ogg_flac:
    case AudioFormat::ogg_speex: read_ogg_tags(source, tags); return;
    case AudioFormat::asf: read_asf_tags(source, tags); return;
    case AudioFormat::wav: read_wav_tags(source, tags); return;
    case AudioFormat::aiff: read_aiff_tags(source, tags); return;
    case AudioFormat::dsf: read_dsf_tags(source, tags); return;
    case AudioFormat::dff: read_dff_tags(source, tags); return;
  }
}

}  // namespace

Result<AudioTags> read_audio_tags(ByteSource& source, std::string_view extension) {
  Result<std::string> head = source.read(0, kHeadBytes);
  if (!head) return head.error();
  const std::uint64_t id3_size = leading_id3v2_size(source);
  // Eight bytes cover the longest marker tested after an ID3v2 tag, which has four, and the three
  // bytes of a frame header.
  Result<std::string> after_id3 = id3_size > 0 ? source.read(id3_size, 8) : Result<std::string>(*head);
  if (!after_id3) return after_id3.error();

  const std::optional<AudioFormat> by_extension = format_of_extension(extension);
  std::optional<AudioFormat> format = format_of_content(*head, *after_id3, by_extension);
  // Also reached for an Ogg stream whose codec was not recognised, which then takes the format its
  // extension suggests.
  if (!format) format = by_extension;
  if (!format) return make_error("The file is not in an audio format the tag reader knows.");

  AudioTags result{*format, {}};
  read_tags_of(*format, source, result.tags);
  return result;
}

Result<AudioTags> read_audio_tags(const std::string& path) {
  Result<os::FileInfo> info = os::file_info(path);
  if (!info) return info.error();
  // Carries its own error code, so callers can tell a missing file from an unusable one.
  if (!info->exists) return make_error("The audio file does not exist.", Errc::not_found);
  if (!info->is_regular) return make_error("The audio file is not a regular file.");
  Result<os::ReadOnlyFile> file = os::ReadOnlyFile::open(path);
  if (!file) return file.error();
  FileSource source(std::move(*file), info->size);
  // A path without an extension passes an empty string, which matches no format, so the content
  // alone decides.
  return read_audio_tags(source, os::path_extension(path).value_or(""));
}

}  // namespace velmot::media
