// The audio tag reader: recognises the format of a file from its content (and, where the
// content does not say, its extension) and returns the tags it carries. Only the byte ranges
// that hold tags are read; every size a file states is checked against the file before use.
#pragma once

#include <string>
#include <string_view>

#include "media/audio_tags.h"
#include "media/byte_source.h"
#include "os/result.h"

namespace velmot::media {

// Fails when the file cannot be read or its format is not one the reader knows.
Result<AudioTags> read_audio_tags(const std::string& path);
// `extension` is the file's extension without the dot, in any letter case.
Result<AudioTags> read_audio_tags(ByteSource& source, std::string_view extension);

}  // namespace velmot::media
