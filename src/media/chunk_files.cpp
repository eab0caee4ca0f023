// Containers made of chunks that may carry an ID3v2 tag: WAV (RIFF, also with LIST/INFO),
// AIFF (FORM), DFF (FRM8) and DSF (a pointer to the tag at the end of the file).
#include "media/format_readers.h"
#include "media/id3v2_tag.h"
#include "media/tag_bytes.h"

namespace velmot::media {

namespace {

struct ChunkLayout {
  std::size_t size_bytes;  // 4 or 8
  bool little_endian;
  std::uint64_t first_chunk;  // after the container's own header
};

struct Chunk {
  std::string id;
  std::uint64_t body = 0;
  std::uint64_t size = 0;
};

// Calls visit(chunk) for each chunk of the container, in order; bodies are padded to even size.
template <class Visit>
void for_each_chunk(ByteSource& source, const ChunkLayout& layout, std::uint64_t end, Visit visit) {
  const std::size_t header_size = 4 + layout.size_bytes;
  std::uint64_t pos = layout.first_chunk;
  for (int step = 0; step < kMaxWalkSteps && pos <= end && end - pos >= header_size; ++step) {
    Result<std::string> header = read_exact(source, pos, header_size, header_size);
    if (!header) return;
    std::uint64_t size = 0;
    if (layout.size_bytes == 8) {
      size = be64(*header, 4);
    } else {
      size = layout.little_endian ? le32(*header, 4) : be32(*header, 4);
    }
    const Chunk chunk{header->substr(0, 4), pos + header_size, size};
    if (size > end - chunk.body) return;
    visit(chunk);
    pos = chunk.body + size + (size & 1);
  }
}

bool has_tag(const std::vector<Tag>& tags, TagType type) {
  for (const Tag& tag : tags) {
    if (tag.type == type) return true;
  }
  return false;
}

// Only the first tag of a type can be chosen, so a later chunk of the same type is not read.
void add_id3v2_chunk(ByteSource& source, const Chunk& chunk, std::vector<Tag>& tags) {
  if (has_tag(tags, TagType::id3v2)) return;
  if (std::optional<Tag> tag = read_id3v2_at(source, chunk.body, chunk.body + chunk.size)) {
    tags.push_back(std::move(*tag));
  }
}

// LIST/INFO: sub-chunks of terminated text; INAM is the title and IPRD the product (album).
Tag parse_info_list(std::string_view list) {
  Tag tag{TagType::riff_info, {}, {}};
  std::size_t pos = 4;  // after "INFO"
  for (int step = 0; step < kMaxWalkSteps && list.size() >= pos + 8; ++step) {
    const std::string_view id = list.substr(pos, 4);
    const std::uint32_t size = le32(list, pos + 4);
    pos += 8;
    if (size > list.size() - pos) break;
    const std::string_view text = split_terminated(list.substr(pos, size), 1).text;
    if (id == "INAM") tag.add_item(ItemKey::track_title, utf8_or_latin1(text));
    if (id == "IPRD") tag.add_item(ItemKey::album_title, utf8_or_latin1(text));
    pos += size + (size & 1);
  }
  return tag;
}

std::uint64_t container_end(ByteSource& source, std::uint64_t declared) {
  return declared < source.size() ? declared : source.size();
}

}  // namespace

void read_wav_tags(ByteSource& source, std::vector<Tag>& tags) {
  Result<std::string> header = read_exact(source, 0, 12, 12);
  if (!header || header->substr(0, 4) != "RIFF" || header->substr(8, 4) != "WAVE") return;
  const std::uint64_t end = container_end(source, 8 + static_cast<std::uint64_t>(le32(*header, 4)));
  for_each_chunk(source, {4, true, 12}, end, [&](const Chunk& chunk) {
    if (chunk.id == "id3 " || chunk.id == "ID3 ") {
      add_id3v2_chunk(source, chunk, tags);
    } else if (chunk.id == "LIST" && chunk.size >= 4 && !has_tag(tags, TagType::riff_info)) {
      Result<std::string> kind = read_exact(source, chunk.body, 4, 4);
      if (!kind || *kind != "INFO") return;
      Result<std::string> list = read_exact(source, chunk.body, chunk.size, kMaxTagBytes);
      if (!list) return;
      tags.push_back(parse_info_list(*list));
    }
  });
}

void read_aiff_tags(ByteSource& source, std::vector<Tag>& tags) {
  Result<std::string> header = read_exact(source, 0, 12, 12);
  if (!header || header->substr(0, 4) != "FORM") return;
  if (header->substr(8, 4) != "AIFF" && header->substr(8, 4) != "AIFC") return;
  const std::uint64_t end = container_end(source, 8 + static_cast<std::uint64_t>(be32(*header, 4)));
  for_each_chunk(source, {4, false, 12}, end, [&](const Chunk& chunk) {
    if (chunk.id == "ID3 " || chunk.id == "id3 ") add_id3v2_chunk(source, chunk, tags);
  });
}

void read_dff_tags(ByteSource& source, std::vector<Tag>& tags) {
  Result<std::string> header = read_exact(source, 0, 16, 16);
  if (!header || header->substr(0, 4) != "FRM8" || header->substr(12, 4) != "DSD ") return;
  const std::uint64_t declared = be64(*header, 4);
  const std::uint64_t end = declared > source.size() - 12 ? source.size() : 12 + declared;
  for_each_chunk(source, {8, false, 16}, end, [&](const Chunk& chunk) {
    if (chunk.id == "ID3 " || chunk.id == "id3 ") add_id3v2_chunk(source, chunk, tags);
  });
}

// DSF: the "DSD " chunk stores the offset of the ID3v2 tag at bytes 20 to 27.
void read_dsf_tags(ByteSource& source, std::vector<Tag>& tags) {
  Result<std::string> header = read_exact(source, 0, 28, 28);
  if (!header || header->substr(0, 4) != "DSD ") return;
  const std::uint64_t offset = le64(*header, 20);
  if (offset == 0) return;
  if (std::optional<Tag> tag = read_id3v2_at(source, offset, source.size())) tags.push_back(std::move(*tag));
}

}  // namespace velmot::media
