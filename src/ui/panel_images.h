// The panel's posters and covers, decoded and scaled to their card by a thread of their own and
// kept from one show of the panel to the next, so that neither the first click after start nor
// the one after a new poster arrived waits for an image to decode. Only the pictures the panel
// shows and those one wheel step would bring in are kept.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared_state/signals.h"
#include "storage/app_data.h"
#include "ui/panel_layout.h"

namespace velmot::ui {

// A file's size and last-write time: a kept image serves only while they stay the same.
struct FileStamp {
  std::uint64_t size = 0;
  std::uint64_t write_time = 0;
  bool operator==(const FileStamp&) const = default;
};

// A picture file at the size in pixels that a card draws it.
struct ImageSlot {
  std::string path;
  int width = 0, height = 0;
  bool operator==(const ImageSlot&) const = default;
};

// A decoded, scaled picture; what it holds is the platform's.
class PreparedImage {
 public:
  virtual ~PreparedImage() = default;
  virtual std::size_t bytes() const = 0;
};
using ImageHandle = std::shared_ptr<const PreparedImage>;

// What the panel shows: the DPI it is drawn at (0 before it is known) and its scroll offsets.
struct PanelView {
  int dpi = 0;
  PanelOffsets offsets;
  bool operator==(const PanelView&) const = default;
};

// The picture paths of the shelves' rows, newest first, as build_tv_shelf and build_bookshelf
// order them.
struct ShelfPictures {
  std::vector<std::optional<std::string>> posters;
  std::vector<std::optional<std::string>> covers;
};
ShelfPictures shelf_pictures(const storage::MediaMap& media);

// The pictures of the cards shown at `view` (the first `on_screen`), then those of the row before
// and the row after each shelf's five, at their size in pixels, each once; none before the DPI is
// known.
struct WantedImages {
  std::vector<ImageSlot> slots;
  std::size_t on_screen = 0;
};
WantedImages wanted_images(const ShelfPictures& pictures, const PanelView& view);

// Ten cards on screen and one neighbour on each side of each shelf.
inline constexpr std::size_t kKeptImageCount = 2 * (kCardSlots + 2);

// Shared between the user-interface thread, which draws the kept images and says what the panel
// shows, and the thread that prepares them. Its lock is held only inside these calls, which take
// no other lock.
class PanelImages {
 public:
  struct Kept {
    FileStamp stamp;
    ImageHandle image;  // null: the file did not decode at this stamp
  };
  // What is kept for the slot, whatever the file's stamp is now.
  std::optional<Kept> find(const ImageSlot& slot) const;
  // Keeps `image` for `slot` in place of what was kept; beyond kKeptImageCount the oldest goes.
  void put(const ImageSlot& slot, FileStamp stamp, ImageHandle image);
  void erase(const ImageSlot& slot);
  // Drops every image that is not for one of `slots`.
  void keep_only(const std::vector<ImageSlot>& slots);

  struct Usage {
    std::size_t images = 0;
    std::size_t bytes = 0;
  };
  Usage usage() const;

  // The user-interface thread says what the panel shows; a change wakes the preparer.
  void show(const PanelView& view);
  PanelView view() const;
  // Asks the preparer for a pass: a paint found an image missing or out of date, or a worker
  // stored a new poster or cover.
  void wake();
  // The preparer waits until woken; false once stop() was called.
  bool wait_for_work();
  void stop();
  // Looked at between pictures: a stop ends the pass.
  bool stopped() const;
  // Remembers the slots of this pass; true when they differ from those of the previous one.
  bool wanted_changed(const std::vector<ImageSlot>& slots);

 private:
  struct Entry {
    ImageSlot slot;
    Kept kept;
  };
  mutable std::mutex mutex_;
  std::condition_variable woken_;
  std::vector<Entry> entries_;  // oldest first
  PanelView view_;
  std::vector<ImageSlot> last_wanted_;
  bool wake_ = false;
  bool stopped_ = false;
};

// The process's one store.
PanelImages& panel_images();

struct ImagePreparerServices {
  // The shelves' pictures, read under the state lock; none without a usable state.
  std::function<std::optional<ShelfPictures>()> pictures;
  // None when the file cannot be read.
  std::function<std::optional<FileStamp>(const std::string& path)> stamp;
  // The picture scaled to the slot; null when it does not decode.
  std::function<ImageHandle(const ImageSlot& slot)> decode;
  // Asked once the pictures on screen are ready.
  std::function<void()> repaint;
  // Whether the panel is on the screen now.
  std::function<bool()> panel_shown;
};

// One pass: decodes what the view wants that is not kept at its file's stamp, shown cards first,
// and drops everything else. While the panel is hidden, a pass looks at the files only when the
// pictures it would show are others than at the previous pass (a new poster or cover, another
// row): the watcher wakes the preparer every two seconds, and the files may lie on a share that
// answers slowly. A stop ends the pass between two pictures. Returns the number of images
// decoded.
std::size_t prepare_panel_images(PanelImages& images, const ImagePreparerServices& services);

// The pictures of the shared state, for ImagePreparerServices::pictures.
std::optional<ShelfPictures> shared_shelf_pictures(shared_state::SharedStateLock* state);

}  // namespace velmot::ui
