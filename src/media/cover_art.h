// Poster images kept next to videos, and covers embedded in audio tags copied once into the
// covers folder so the panel can draw them from a plain file. Neither look-up reports errors:
// anything that goes wrong gives no picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "media/audio_tags.h"
#include "os/file_replace.h"

namespace velmot::media {

// "poster.jpg", "folder.jpg", "cover.jpg", then the .png names, in the video's folder and then
// in the folder above; the first regular file wins.
std::optional<std::string> find_poster(std::string_view video_path);

// "jpg", "png", "gif" or "tiff" from the first bytes; nothing for any other format.
std::optional<std::string_view> cover_extension(std::string_view picture);
// The tag's cover: its first front cover, else its first picture.
const Picture* cover_picture(const Tag& tag);
// 64-bit FNV-1a over the lower-cased path, size and modification time (little-endian), picture.
std::uint64_t cover_hash(std::string_view audio_path, std::uint64_t size, std::uint64_t modified_seconds,
                         std::string_view picture);

// The covers folder: LOCALAPPDATA (else the current directory), "Quorlin", "covers".
std::optional<std::string> covers_folder();
// Stores the tag's cover in the covers folder (once per file version) and returns its path.
std::optional<std::string> extract_cover(std::string_view audio_path, const Tag& tag);
// The cover file is written through os::replace_file: flushed before it takes its final name.
std::optional<std::string> extract_cover_into(const std::string& folder, std::string_view audio_path, const Tag& tag,
                                              const os::ReplaceSteps& steps = os::system_replace_steps());

}  // namespace velmot::media
