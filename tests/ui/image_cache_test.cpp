/*
 * Stores small values under a path and a stamp and checks when a lookup still gives them back. A
 * lookup must match both path and stamp, and a stamp that differs costs the entry its place. The
 * cases also cover the bound on entries, replacing, erasing and clearing.
 */
#include "ui/image_cache.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmot::ui {
namespace {

constexpr ImageStamp kStamp{1000, 5, 112, 112};

TEST(ImageCache, AStoredImageServesWhileItsStampHolds) {
  // A move-only value shows that the cache takes ownership and that find hands out a pointer to
  // the stored value, not a copy.
  ImageCache<std::unique_ptr<int>> cache;
  EXPECT_EQ(cache.find("a.jpg", kStamp), nullptr);
  cache.put("a.jpg", kStamp, std::make_unique<int>(7));
  const std::unique_ptr<int>* hit = cache.find("a.jpg", kStamp);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(**hit, 7);
  EXPECT_EQ(cache.find("b.jpg", kStamp), nullptr);
}

TEST(ImageCache, AnotherSizeWriteTimeOrRectangleDropsTheStoredImage) {
  // Each stamp differs from kStamp in one respect, so a comparison that skipped one part would
  // fail here.
  const ImageStamp changed[] = {{1001, 5, 112, 112}, {1000, 6, 112, 112}, {1000, 5, 96, 116}};
  for (const ImageStamp& stamp : changed) {
    ImageCache<int> cache;
    cache.put("a.jpg", kStamp, 1);
    EXPECT_EQ(cache.find("a.jpg", stamp), nullptr);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.find("a.jpg", kStamp), nullptr) << "dropped, not kept beside the new one";
  }
}

TEST(ImageCache, BeyondTheCapacityTheLeastRecentlyUsedGoes) {
  ImageCache<int> cache(3);
  cache.put("a", kStamp, 1);
  cache.put("b", kStamp, 2);
  cache.put("c", kStamp, 3);
  ASSERT_NE(cache.find("a", kStamp), nullptr);  // "b" is now the least recently used
  cache.put("d", kStamp, 4);
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache.find("b", kStamp), nullptr);
  for (const char* kept : {"a", "c", "d"}) EXPECT_NE(cache.find(kept, kStamp), nullptr) << kept;
}

TEST(ImageCache, PutReplacesTheImageOfAPathAndClearEmpties) {
  ImageCache<int> cache(2);
  cache.put("a", kStamp, 1);
  // The same path with a new stamp takes over the entry, so the size stays 1.
  cache.put("a", {2000, 9, 112, 112}, 2);
  EXPECT_EQ(cache.size(), 1u);
  const int* hit = cache.find("a", {2000, 9, 112, 112});
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(*hit, 2);
  cache.erase("a");
  EXPECT_EQ(cache.size(), 0u);
  cache.put("b", kStamp, 3);
  cache.clear();
  EXPECT_EQ(cache.find("b", kStamp), nullptr);
}

}  // namespace
}  // namespace velmot::ui
