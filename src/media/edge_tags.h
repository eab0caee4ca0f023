// The tags that sit at the edges of a stream: ID3v2 at the start, APEv2 and ID3v1 at the end.
// MPEG audio, AAC streams, Monkey's Audio, Musepack, TTA and WavPack carry their tags this way.
#pragma once

#include <cstdint>
#include <vector>

#include "media/audio_tags.h"
#include "media/byte_source.h"

namespace velmot::media {

// The size of the ID3v2 tag at the start of the file, or 0.
std::uint64_t leading_id3v2_size(ByteSource& source);
// Appends, in file order, the ID3v2 tag at the start, an APE tag and an ID3v1 tag at the end;
// between the APE and the ID3v1 tag a Lyrics3v2 block may stand.
void read_edge_tags(ByteSource& source, std::vector<Tag>& tags);
// Appends the ID3v1 tag at the end of the file, if there is one.
void read_trailing_id3v1(ByteSource& source, std::vector<Tag>& tags);

}  // namespace velmot::media
