// The audio tag reader over arbitrary bytes. The first byte picks the file extension the reader
// is told (content decides first, the extension only where the content says nothing); the rest
// is the file. Each picture also goes through the cover rules.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "media/audio_tag_reader.h"
#include "media/cover_art.h"
#include "media/recognition.h"

namespace {

constexpr std::array<std::string_view, 17> kExtensions = {"mp3",  "m4a", "m4b", "flac", "ogg", "opus",
                                                          "ape",  "mpc", "tta", "wv",   "wma", "wav",
                                                          "aiff", "dsf", "dff", "aac",  "mka"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view extension = kExtensions[data[0] % kExtensions.size()];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  velmot::media::MemorySource source(bytes);
  const velmot::Result<velmot::media::AudioTags> tags = velmot::media::read_audio_tags(source, extension);
  (void)velmot::media::book_title("C:\\Books\\Dune\\01." + std::string(extension), tags);
  if (tags) {
    for (const velmot::media::Tag& tag : tags->tags) {
      if (tag.items.size() > 2) __builtin_trap();  // one item of each key at most
      if (const velmot::media::Picture* p = velmot::media::cover_picture(tag)) {
        if (p->data.size() > bytes.size() || p->data.size() > velmot::media::kMaxCoverBytes) __builtin_trap();
        (void)velmot::media::cover_extension(p->data);
      }
    }
  }
  return 0;
}
