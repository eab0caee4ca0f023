// The title shown for a media item, cleaned of the player's window-title decorations.
#pragma once

#include <string>
#include <string_view>

namespace velmot::storage {

// The media title of a PotPlayer window title or a path: white space and the player's title
// markers cut away, enclosing double quotes removed, and of a text that looks like a path
// only its last component. Never fails; the result may be empty.
std::string display_title(std::string_view text);

// display_title applied until the text stays the same. Normalising a stored map applies it once
// to every title, and once can uncover another marker ("a - PotPlayer - PotPlayer"); a title in
// this form comes through every normalisation unchanged.
std::string settled_display_title(std::string_view text);

// The text after the last backslash or slash; when the text ends with a separator, that one
// empty piece is skipped and the piece before it is taken (which may be empty as well).
std::string_view last_path_component(std::string_view text);

}  // namespace velmot::storage
