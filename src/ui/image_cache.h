// Images already decoded and scaled to their card rectangle, kept between paints. A stored image
// serves a paint only while its file shows the same size and last-write time and the rectangle
// is the same; beyond the capacity the least recently used goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

namespace velmot::ui {

struct ImageStamp {
  std::uint64_t file_size = 0;
  std::uint64_t write_time = 0;
  int width = 0, height = 0;
  bool operator==(const ImageStamp&) const = default;
};

// The shelves show ten cards; a few more keep a wheel step back and forth cheap.
inline constexpr std::size_t kImageCacheCapacity = 16;

template <class Image>
class ImageCache {
 public:
  explicit ImageCache(std::size_t capacity = kImageCacheCapacity) : capacity_(capacity) {}

  // The image stored for `path` with this stamp, now the most recently used; nullptr when there
  // is none. An image stored with another stamp is dropped.
  const Image* find(const std::string& path, const ImageStamp& stamp) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->path != path) continue;
      if (it->stamp != stamp) {
        entries_.erase(it);
        return nullptr;
      }
      entries_.splice(entries_.begin(), entries_, it);
      return &entries_.front().image;
    }
    return nullptr;
  }

  // Stores `image` for `path` as the most recently used, in place of what was stored for it.
  const Image& put(const std::string& path, const ImageStamp& stamp, Image image) {
    erase(path);
    entries_.push_front(Entry{path, stamp, std::move(image)});
    while (entries_.size() > capacity_) entries_.pop_back();
    return entries_.front().image;
  }

  void erase(const std::string& path) {
    entries_.remove_if([&](const Entry& e) { return e.path == path; });
  }
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::string path;
    ImageStamp stamp;
    Image image;
  };
  std::list<Entry> entries_;  // most recently used first
  std::size_t capacity_;
};

}  // namespace velmot::ui
