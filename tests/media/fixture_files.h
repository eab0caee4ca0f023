// The audio tag fixtures of tests/fixtures/media and the pictures they embed.
#pragma once

#include <string>

#include "os/os.h"

namespace velmot::media::testing_fixtures {

inline std::string fixture(const std::string& name) { return std::string(VELMOT_FIXTURES) + "/media/" + name; }

inline std::string fixture_bytes(const std::string& name) {
  Result<std::string> bytes = os::read_file(fixture(name));
  return bytes ? *bytes : std::string();
}

// Album and title of every primary tag the fixture script writes.
inline const std::string kAlbum = "Dune \u2013 \u00C9dition";
inline const std::string kTitle = "Chapitre 1";

}  // namespace velmot::media::testing_fixtures
