// One reader per container format. Each appends the tags it finds, in file order, and skips
// what it cannot read; none reads the audio data itself.
#pragma once

#include <string_view>
#include <vector>

#include "media/audio_tags.h"
#include "media/byte_source.h"

namespace velmot::media {

void read_flac_tags(ByteSource& source, std::vector<Tag>& tags);
void read_ogg_tags(ByteSource& source, std::vector<Tag>& tags);
void read_mp4_tags(ByteSource& source, std::vector<Tag>& tags);
// Whether the bytes begin with the GUID of an ASF header object.
bool begins_with_asf_header(std::string_view bytes);
void read_asf_tags(ByteSource& source, std::vector<Tag>& tags);
void read_wav_tags(ByteSource& source, std::vector<Tag>& tags);
void read_aiff_tags(ByteSource& source, std::vector<Tag>& tags);
void read_dsf_tags(ByteSource& source, std::vector<Tag>& tags);
void read_dff_tags(ByteSource& source, std::vector<Tag>& tags);

}  // namespace velmot::media
