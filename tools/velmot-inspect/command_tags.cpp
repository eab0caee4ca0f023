/*
 * Reports what the tag reader and the book rules make of one audio file, as a single line of JSON.
 * The tag part is built apart and merged into the result, followed by the book title and group. An
 * unreadable file still yields the full object, with nulls for format and tag, an added error text
 * and exit code 1.
 */
#include "command.h"

#include <nlohmann/json.hpp>

#include "media/audio_tag_reader.h"
#include "media/cover_art.h"
#include "media/recognition.h"

namespace {

// The chosen tag as the reader keeps it: the first album and track title (null when absent or
// not text) and the cover picture.
nlohmann::ordered_json tag_json(const velmot::media::Tag* tag) {
  using velmot::media::ItemKey;
  // The ordered type keeps insertion order, so the order of these statements is the order of the
  // output keys.
  nlohmann::ordered_json out;
  out["tag_type"] = tag ? nlohmann::ordered_json(velmot::media::tag_type_name(tag->type)) : nullptr;
  for (ItemKey key : {ItemKey::album_title, ItemKey::track_title}) {
    const velmot::media::TagItem* item = tag ? tag->first_item(key) : nullptr;
    out[key == ItemKey::album_title ? "album_title" : "track_title"] =
        item && item->text ? nlohmann::ordered_json(*item->text) : nullptr;
  }
  const velmot::media::Picture* p = tag ? velmot::media::cover_picture(*tag) : nullptr;
  if (p) {
    // The extension is worked out from the picture bytes, not from the type stored beside them,
    // and is null when they give none.
    const auto extension = velmot::media::cover_extension(p->data);
    out["cover"] = {
        {"type", p->type}, {"size", p->size}, {"extension", extension ? nlohmann::ordered_json(*extension) : nullptr}};
  } else {
    out["cover"] = nullptr;
  }
  return out;
}

}  // namespace

VELMOT_INSPECT_COMMAND(tags, "tags FILE", "read the audio tags of a file: the chosen tag, its cover, the book title") {
  if (args.size() != 1) {
    velmot::inspect::write_stderr_line("usage: velmot-inspect tags FILE");
    return 2;
  }
  const std::string& path = args[0];
  const velmot::Result<velmot::media::AudioTags> tags = velmot::media::read_audio_tags(path);
  nlohmann::ordered_json out;
  out["format"] = tags ? nlohmann::ordered_json(velmot::media::audio_format_name(tags->format)) : nullptr;
  out.update(tag_json(tags ? velmot::media::chosen_tag(*tags) : nullptr));
  // Takes the whole result, failed or not, so a title is asked for even without tags.
  out["book_title"] = velmot::media::book_title(path, tags);
  const std::optional<std::string> group = velmot::media::book_group(path);
  out["book_group"] = group ? nlohmann::ordered_json(*group) : nullptr;
  if (!tags) out["error"] = tags.error().text;
  // Invalid UTF-8 is replaced in the output; the default handler would throw on it.
  velmot::inspect::write_stdout(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
  return tags ? 0 : 1;
}
