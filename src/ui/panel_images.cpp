/*
 * Works out which pictures the panel needs, keeps them and refreshes them in passes. The
 * user-interface thread reports its view through show or asks through wake; both set a flag that
 * releases wait_for_work, after which prepare_panel_images compares the wanted slots with the kept
 * ones and decodes what is missing or outdated. One mutex guards the whole store, but it is taken
 * per call and not held during a decode, so a paint's find does not wait for one.
 */
#include "ui/panel_images.h"

#include <algorithm>

#include "shared_state/shared_state.h"
#include "os/display_scale.h"
#include "ui/panel_paint.h"
#include "ui/shelf_rows.h"

namespace velmot::ui {

ShelfPictures shelf_pictures(const storage::MediaMap& media) {
  ShelfPictures p;
  // Rows without a picture keep their empty entry, so an index here equals the row index that the
  // scroll offsets count.
  for (const TvShelfRow& row : build_tv_shelf(media)) p.posters.push_back(row.poster_path);
  for (const BookRow& row : build_bookshelf(media)) p.covers.push_back(row.cover_path);
  return p;
}

WantedImages wanted_images(const ShelfPictures& pictures, const PanelView& view) {
  WantedImages wanted;
  std::vector<ImageSlot>& slots = wanted.slots;
  if (view.dpi <= 0) return wanted;
  // Skips rows past the end, rows without a path and slots already listed, so two cards with the
  // same file and size share one slot.
  const auto add = [&](const std::vector<std::optional<std::string>>& paths, std::size_t index, PictureSize size) {
    if (index >= paths.size() || !paths[index] || paths[index]->empty()) return;
    ImageSlot slot{*paths[index], os::scaled(size.width, view.dpi), os::scaled(size.height, view.dpi)};
    if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(std::move(slot));
  };
  const std::size_t tv = view.offsets.tv_shelf;
  const std::size_t books = view.offsets.bookshelf;
  for (std::size_t k = 0; k < kCardSlots; ++k) add(pictures.posters, tv + k, kPosterSize);
  for (std::size_t k = 0; k < kCardSlots; ++k) add(pictures.covers, books + k, kCoverSize);
  // Taken before the neighbours are added: five posters and three covers, all different, give 8,
  // and slots from index 8 on are off screen.
  wanted.on_screen = slots.size();
  // With an offset of 2 the cards show rows 2 to 6 and the neighbours are rows 1 and 7; at offset
  // 0 there is no row before.
  if (tv > 0) add(pictures.posters, tv - 1, kPosterSize);
  add(pictures.posters, tv + kCardSlots, kPosterSize);
  if (books > 0) add(pictures.covers, books - 1, kCoverSize);
  add(pictures.covers, books + kCardSlots, kCoverSize);
  return wanted;
}

std::optional<PanelImages::Kept> PanelImages::find(const ImageSlot& slot) const {
  const std::lock_guard lock(mutex_);
  for (const Entry& e : entries_) {
    // The copy shares ownership of the image, so it stays usable after the lock is released, even
    // if the entry is replaced.
    if (e.slot == slot) return e.kept;
  }
  return std::nullopt;
}

void PanelImages::put(const ImageSlot& slot, FileStamp stamp, ImageHandle image) {
  const std::lock_guard lock(mutex_);
  // Removing the old entry first keeps slots unique and makes a replaced one the newest. The limit
  // is 2 * (5 + 2) = 14, so a fifteenth slot pushes out the front entry.
  std::erase_if(entries_, [&](const Entry& e) { return e.slot == slot; });
  entries_.push_back(Entry{slot, Kept{stamp, std::move(image)}});
  if (entries_.size() > kKeptImageCount) entries_.erase(entries_.begin());
}

void PanelImages::erase(const ImageSlot& slot) {
  const std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.slot == slot; });
}

void PanelImages::keep_only(const std::vector<ImageSlot>& slots) {
  const std::lock_guard lock(mutex_);
  std::erase_if(entries_,
                [&](const Entry& e) { return std::find(slots.begin(), slots.end(), e.slot) == slots.end(); });
}

PanelImages::Usage PanelImages::usage() const {
  const std::lock_guard lock(mutex_);
  Usage u;
  for (const Entry& e : entries_) {
    // An entry whose file did not decode counts towards neither figure.
    if (!e.kept.image) continue;
    ++u.images;
    u.bytes += e.kept.image->bytes();
  }
  return u;
}

void PanelImages::show(const PanelView& view) {
  {
    const std::lock_guard lock(mutex_);
    // An unchanged view causes no pass, so repeating the call is cheap.
    if (view_ == view) return;
    view_ = view;
    wake_ = true;
  }
  woken_.notify_all();
}

PanelView PanelImages::view() const {
  const std::lock_guard lock(mutex_);
  return view_;
}

void PanelImages::wake() {
  {
    const std::lock_guard lock(mutex_);
    wake_ = true;
  }
  woken_.notify_all();
}

bool PanelImages::wait_for_work() {
  std::unique_lock lock(mutex_);
  woken_.wait(lock, [&] { return wake_ || stopped_; });
  // Wakes that arrive before this point merge into one pass; one that arrives during a pass sets
  // the flag again and leads to another.
  wake_ = false;
  return !stopped_;
}

void PanelImages::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  woken_.notify_all();
}

bool PanelImages::stopped() const {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

bool PanelImages::wanted_changed(const std::vector<ImageSlot>& slots) {
  const std::lock_guard lock(mutex_);
  // The order counts too: the same slots in another sequence are a change.
  if (last_wanted_ == slots) return false;
  last_wanted_ = slots;
  return true;
}

PanelImages& panel_images() {
  static PanelImages images;
  return images;
}

std::size_t prepare_panel_images(PanelImages& images, const ImagePreparerServices& services) {
  const PanelView view = images.view();
  const std::optional<ShelfPictures> pictures = services.pictures();
  if (!pictures || view.dpi <= 0) return 0;
  const WantedImages wanted = wanted_images(*pictures, view);
  // wanted_changed comes first because it also records the slots, which has to happen while the
  // panel is shown as well. Unchanged slots on a hidden panel end the pass before any file is
  // touched.
  if (!images.wanted_changed(wanted.slots) && !services.panel_shown()) return 0;
  images.keep_only(wanted.slots);
  std::size_t decoded = 0;
  bool on_screen_changed = false;
  for (std::size_t i = 0; i < wanted.slots.size() && !images.stopped(); ++i) {
    // Reached at the first neighbour; without neighbours the repaint after the loop does this job.
    if (i == wanted.on_screen && on_screen_changed) {
      services.repaint();  // the cards on screen are ready; the neighbours can follow unseen
      on_screen_changed = false;
    }
    const ImageSlot& slot = wanted.slots[i];
    const std::optional<FileStamp> stamp = services.stamp(slot.path);
    if (!stamp) {
      images.erase(slot);
      continue;
    }
    const std::optional<PanelImages::Kept> kept = images.find(slot);
    // This also holds for a kept null image, so a file that did not decode is not tried again
    // until its stamp changes.
    if (kept && kept->stamp == *stamp) continue;
    // The stamp was read before decoding, so a file rewritten in between shows another stamp at
    // the next look and is decoded again.
    images.put(slot, *stamp, services.decode(slot));
    ++decoded;
    on_screen_changed = on_screen_changed || i < wanted.on_screen;
  }
  if (on_screen_changed) services.repaint();
  return decoded;
}

std::optional<ShelfPictures> shared_shelf_pictures(shared_state::SharedStateLock* state) {
  if (!state) return std::nullopt;
  auto shared = state->lock();
  if (shared.poisoned()) return std::nullopt;
  // The paths are copied while the lock is held, so the result does not depend on the state
  // afterwards.
  return shelf_pictures(shared->store.data.media);
}

}  // namespace velmot::ui
