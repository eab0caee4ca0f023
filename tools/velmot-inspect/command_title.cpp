/*
 * Shows step by step how a window title, with an optional file path, is recognised as an item. The
 * text is first cleaned to a display title, which then feeds the identification, the book fallback
 * and the final title. The path adds to the identification and, for audio, lets the tags be read.
 */
#include "command.h"

#include <nlohmann/json.hpp>

#include "media/audio_tag_reader.h"
#include "media/recognition.h"
#include "storage/media_title.h"

VELMOT_INSPECT_COMMAND(title, "title TEXT [--path PATH]",
                       "recognise the item of a player window title (and file): episode, audio, key, title") {
  std::optional<std::string> path;
  // The option is accepted only after the text, so a title that itself reads "--path" can still be
  // given as the first word.
  if (args.size() == 3 && args[1] == "--path") {
    path = args[2];
  } else if (args.size() != 1) {
    velmot::inspect::write_stderr_line("usage: velmot-inspect title TEXT [--path PATH]");
    return 2;
  }
  const std::string display = velmot::storage::display_title(args[0]);
  const velmot::media::ItemIdentity item = velmot::media::identify_item(display, path);
  // As the watcher does: tags are read only for audio with a known path; audio without one
  // keeps the display title as its book title.
  std::string book = display;
  std::optional<std::string> group;
  if (item.audio && path) {
    // A failed tag read is handed on as it is and does not end the command.
    book = velmot::media::book_title(*path, velmot::media::read_audio_tags(*path));
    group = velmot::media::book_group(*path);
  }

  nlohmann::ordered_json out;
  out["display_title"] = display;
  if (item.episode) {
    out["episode"] = {{"series_title", item.episode->series_title},
                      {"season", item.episode->season},
                      {"episode", item.episode->episode}};
  } else {
    out["episode"] = nullptr;
  }
  out["audio"] = item.audio;
  out["key"] = item.key;
  out["title"] = velmot::media::item_title(item.episode, item.audio, book, display, group);
  velmot::inspect::write_stdout(out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
  return 0;
}
