#include "os/path.h"

#include <gtest/gtest.h>

namespace velmot::os {
namespace {

TEST(Path, ParentFileNameStemAndExtension) {
  const std::string p = path_join(path_join("base", "data"), "state.json");
  EXPECT_EQ(path_parent(p), path_join("base", "data"));
  EXPECT_EQ(path_file_name(p), "state.json");
  EXPECT_EQ(path_stem(p), "state");
  EXPECT_EQ(path_extension(p), "json");
  EXPECT_EQ(path_with_extension(p, "json.tmp"), p + ".tmp");
  EXPECT_EQ(path_with_extension("covers/abc.jpg", "tmp"), "covers/abc.tmp");
  EXPECT_EQ(path_stem(".hidden"), ".hidden");
  EXPECT_EQ(path_extension(".hidden"), "");
  EXPECT_EQ(path_parent("state.json"), std::string());
  EXPECT_EQ(path_parent(""), std::nullopt);
  EXPECT_EQ(path_parent("/"), std::nullopt);
  EXPECT_EQ(path_parent("/state.json"), std::string("/"));
}

#ifdef _WIN32
TEST(Path, WindowsRootsAndBothSeparators) {
  EXPECT_EQ(path_parent("C:\\Videos\\show.mkv"), std::string("C:\\Videos"));
  EXPECT_EQ(path_parent("C:/Videos/show.mkv"), std::string("C:/Videos"));
  EXPECT_EQ(path_parent("C:\\show.mkv"), std::string("C:\\"));
  EXPECT_EQ(path_parent("C:\\"), std::nullopt);
  EXPECT_EQ(path_parent("\\\\server\\share\\a.mkv"), std::string("\\\\server\\share\\"));
  EXPECT_EQ(path_parent("\\\\server\\share\\"), std::nullopt);
  EXPECT_EQ(path_join("C:\\", "Quorlin"), "C:\\Quorlin");
  EXPECT_EQ(path_join("C:\\Users", "Quorlin"), "C:\\Users\\Quorlin");
}
#endif

}  // namespace
}  // namespace velmot::os
