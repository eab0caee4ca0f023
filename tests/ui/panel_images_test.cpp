/*
 * Checks how the panel chooses, decodes and keeps the pictures of its two shelves, without real
 * files or a real decoder. wanted_images turns the shelves, the DPI and the offsets into an
 * ordered list of slots; prepare_panel_images compares file stamps for them, decodes what is
 * missing or changed and keeps it in the PanelImages store. The Preparer fixture replaces the file
 * system with a map of stamps and writes decodes and repaints to one log, so their order can be
 * checked. Two tests run the work on a second thread and read its results only after the join.
 */
#include "ui/panel_images.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <future>
#include <thread>

namespace velmot::ui {
namespace {

class FakeImage : public PreparedImage {
 public:
  explicit FakeImage(std::size_t bytes) : bytes_(bytes) {}
  std::size_t bytes() const override { return bytes_; }

 private:
  std::size_t bytes_;
};

// Rows 0 to n - 1 of each shelf with the pictures "p{i}" and "c{i}".
ShelfPictures pictures(std::size_t n) {
  ShelfPictures p;
  for (std::size_t i = 0; i < n; ++i) {
    p.posters.push_back("p" + std::to_string(i));
    p.covers.push_back("c" + std::to_string(i));
  }
  return p;
}

std::vector<std::string> paths(const std::vector<ImageSlot>& slots) {
  std::vector<std::string> out;
  for (const ImageSlot& s : slots) out.push_back(s.path);
  return out;
}

TEST(WantedImages, TheCardsOnScreenFirstThenOneNeighbourOnEachSideOfEachShelf) {
  // With the TV shelf at offset 3, p3 to p7 are on screen, so p2 and p8 are its neighbours. The
  // bookshelf at offset 0 has nothing before c0 and adds only c5.
  WantedImages w = wanted_images(pictures(20), PanelView{96, PanelOffsets{.tv_shelf = 3, .bookshelf = 0}});
  EXPECT_EQ(paths(w.slots), (std::vector<std::string>{"p3", "p4", "p5", "p6", "p7", "c0", "c1", "c2", "c3", "c4", "p2",
                                                      "p8", "c5"}));
  EXPECT_EQ(w.on_screen, 10u);
  EXPECT_EQ(w.slots[0], (ImageSlot{"p3", 112, 112}));
  EXPECT_EQ(w.slots[5], (ImageSlot{"c0", 96, 116}));

  // 144 DPI is a factor of 1.5: the poster's 112 becomes 168, and the cover's 96 by 116 becomes
  // 144 by 174.
  w = wanted_images(pictures(20), PanelView{144, {}});
  EXPECT_EQ(w.slots[0], (ImageSlot{"p0", 168, 168}));
  EXPECT_EQ(w.slots[5], (ImageSlot{"c0", 144, 174}));
  // The store drops its oldest picture beyond this bound, so a longer list could not be kept
  // whole.
  EXPECT_LE(w.slots.size(), kKeptImageCount);

  // A row without a path and one with an empty path both give no slot, which leaves p0 alone from
  // the TV shelf.
  ShelfPictures gaps = pictures(3);
  gaps.posters[1].reset();
  gaps.posters[2] = "";
  gaps.covers[1] = "c0";  // two books with one cover: decoded once
  w = wanted_images(gaps, PanelView{96, {}});
  EXPECT_EQ(paths(w.slots), (std::vector<std::string>{"p0", "c0", "c2"}));
  EXPECT_TRUE(wanted_images(pictures(5), PanelView{0, {}}).slots.empty()) << "no DPI yet";
}

class Preparer : public testing::Test {
 protected:
  // A DPI has to be set first, since a view with DPI 0 wants no pictures and every pass would do
  // nothing.
  Preparer() { images_.show(PanelView{96, {}}); }

  ImagePreparerServices services() {
    return {
        .pictures = [this]() -> std::optional<ShelfPictures> { return shelves_; },
        .stamp = [this](const std::string& path) -> std::optional<FileStamp> {
          ++checks_;
          // Runs after the check is counted and before the lookup, so a test can hold a pass in
          // the middle of a check.
          if (during_check_) during_check_(path);
          const auto it = files_.find(path);
          if (it == files_.end()) return std::nullopt;
          // The first value stays at 10, so a test marks a file as rewritten by changing its
          // number in files_.
          return FileStamp{10, it->second};
        },
        .decode = [this](const ImageSlot& slot) -> ImageHandle {
          // Noted before the outcome is known, so a failed decode is in the log too.
          log_.push_back(slot.path);
          if (slot.path == "broken") return nullptr;
          return std::make_shared<FakeImage>(static_cast<std::size_t>(slot.width * slot.height * 4));
        },
        .repaint = [this] { log_.push_back("repaint"); },
        .panel_shown = [this] { return shown_; },
    };
  }
  void files_for(const ShelfPictures& p) {
    // Each path is dereferenced unchecked, so this takes only shelves whose rows all have a
    // picture, as pictures(n) makes them.
    for (const auto& path : p.posters) files_[*path] = 1;
    for (const auto& path : p.covers) files_[*path] = 1;
  }
  std::size_t pass() { return prepare_panel_images(images_, services()); }

  PanelImages images_;
  std::optional<ShelfPictures> shelves_ = pictures(30);
  std::map<std::string, std::uint64_t> files_;
  std::vector<std::string> log_;
  bool shown_ = true;
  int checks_ = 0;  // file stamps asked for
  std::function<void(const std::string& path)> during_check_;
};

TEST_F(Preparer, APassDecodesWhatIsMissingAndTheNextNothing) {
  files_for(*shelves_);
  EXPECT_EQ(pass(), 12u);  // ten on screen, one neighbour after each shelf
  // Twelve decodes and one repaint. The repaint comes after the ten cards on screen, and p5 and c5
  // follow it without another.
  ASSERT_EQ(log_.size(), 13u);
  EXPECT_EQ(log_[10], "repaint") << "once the cards on screen are ready";
  EXPECT_EQ(log_.back(), "c5");
  EXPECT_EQ(images_.usage().images, 12u);
  EXPECT_EQ(images_.usage().bytes, 6u * 112 * 112 * 4 + 6u * 96 * 116 * 4);
  log_.clear();
  EXPECT_EQ(pass(), 0u);
  EXPECT_TRUE(log_.empty()) << "nothing changed: no decoding, no repaint";
  const std::optional<PanelImages::Kept> kept = images_.find(ImageSlot{"p0", 112, 112});
  ASSERT_TRUE(kept && kept->image);
  EXPECT_EQ(kept->stamp, (FileStamp{10, 1}));
}

TEST_F(Preparer, AChangedFileAWheelStepOrAnotherScaleDecodeOnlyWhatTheyChange) {
  files_for(*shelves_);
  pass();
  log_.clear();
  files_["p2"] = 2;  // rewritten
  EXPECT_EQ(pass(), 1u);
  EXPECT_EQ(log_, (std::vector<std::string>{"p2", "repaint"}));

  log_.clear();
  // Now p1 to p5 are on screen, with p0 and p6 beside them. p0 is still kept from the first pass,
  // so the store grows from 12 to 13 pictures.
  images_.show(PanelView{96, PanelOffsets{.tv_shelf = 1}});  // p5 was the neighbour, now p6 is
  EXPECT_EQ(pass(), 1u);
  EXPECT_EQ(log_, (std::vector<std::string>{"p6"})) << "no repaint: the new picture is off screen";
  EXPECT_EQ(images_.usage().images, 13u);

  log_.clear();
  // The size is part of a slot, so the new scale matches none of the kept pictures: seven posters
  // and six covers are decoded again.
  images_.show(PanelView{144, PanelOffsets{.tv_shelf = 1}});
  EXPECT_EQ(pass(), 13u);
  EXPECT_EQ(images_.usage().images, 13u) << "the pictures at 96 DPI went";
  EXPECT_EQ(images_.usage().bytes, 7u * 168 * 168 * 4 + 6u * 144 * 174 * 4);
}

// The watcher wakes the preparer every two seconds. With the panel hidden, a pass checks the
// files only when a picture it would show has another path.
TEST_F(Preparer, WithThePanelHiddenOnlyANewPictureLeadsToFileChecks) {
  shown_ = false;
  files_for(*shelves_);
  EXPECT_EQ(pass(), 12u);  // the first pass prepares the pictures for the first click
  EXPECT_EQ(checks_, 12);
  for (int wake = 0; wake < 30; ++wake) pass();  // a minute of the watcher's wakes
  EXPECT_EQ(checks_, 12) << "no file checks while nobody looks and nothing new is to be shown";

  // The insertion shifts the shelf: p-new and p0 to p3 are on screen, p4 is the neighbour and p5
  // drops out. One unknown path makes the pass check all 12 wanted files, but the unchanged stamps
  // spare the other 11 a decode.
  shelves_->posters.insert(shelves_->posters.begin(), "p-new");  // a new series starts playing
  files_["p-new"] = 1;
  log_.clear();
  EXPECT_EQ(pass(), 1u);
  EXPECT_EQ(log_, (std::vector<std::string>{"p-new", "repaint"}));
  EXPECT_EQ(checks_, 12 + 12);

  shown_ = true;  // shown: every wake looks at the files again, a rewritten one is seen
  files_["p2"] = 2;
  EXPECT_EQ(pass(), 1u);
  EXPECT_EQ(checks_, 12 + 12 + 12);
}

// Exit comes while a picture's file is being checked on a share that answers slowly: the pass
// ends after that check, instead of going through every other picture first.
TEST_F(Preparer, AStopEndsThePassBetweenPictures) {
  files_for(*shelves_);
  std::promise<void> checking;
  during_check_ = [&](const std::string& path) {
    // Only the first picture may reach the promise, because a second set_value would throw.
    if (path != "p0") return;
    checking.set_value();
    std::this_thread::sleep_for(std::chrono::seconds(5));  // the slow file service
  };
  std::thread preparer([&] { pass(); });
  // Without this wait the stop could come before the pass has begun its first check, and checks_
  // could be 0.
  checking.get_future().wait();
  const auto stop = std::chrono::steady_clock::now();
  images_.stop();
  // The join also orders the thread's writes to checks_ and log_ before the reads below, which
  // take no lock.
  preparer.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stop).count();
  std::printf("from the stop to the end of the pass, with one check of 5 s under way: %.2f s\n", seconds);
  EXPECT_EQ(checks_, 1);
  EXPECT_EQ(log_, (std::vector<std::string>{"p0", "repaint"})) << "the checked picture is still decoded, no other";
}

TEST_F(Preparer, AMissingFileIsDroppedAndABrokenOneIsNotTriedAgainUntilItChanges) {
  shelves_ = ShelfPictures{{"gone", "broken"}, {}};
  files_["broken"] = 1;
  // Puts in a picture from an earlier time when the file still existed; files_ has no entry for it
  // now.
  images_.put(ImageSlot{"gone", 112, 112}, FileStamp{10, 1}, std::make_shared<FakeImage>(4));
  EXPECT_EQ(pass(), 1u);
  EXPECT_FALSE(images_.find(ImageSlot{"gone", 112, 112}));
  const std::optional<PanelImages::Kept> broken = images_.find(ImageSlot{"broken", 112, 112});
  ASSERT_TRUE(broken);
  // The failure is kept as an entry with a stamp and no image. The next pass finds the stamp
  // unchanged and skips the file, until stamp 2 makes it try once more.
  EXPECT_EQ(broken->image, nullptr);
  EXPECT_EQ(pass(), 0u);
  files_["broken"] = 2;
  EXPECT_EQ(pass(), 1u);
}

TEST_F(Preparer, WithoutAUsableStateOrADpiNothingIsDecoded) {
  files_for(*shelves_);
  shelves_.reset();
  EXPECT_EQ(pass(), 0u);
  shelves_ = pictures(3);
  images_.show(PanelView{0, {}});
  EXPECT_EQ(pass(), 0u);
  EXPECT_TRUE(log_.empty());
}

TEST(PanelImages, TheStoreKeepsAtMostItsBoundAndTheWaitEndsOnWakeAndStop) {
  PanelImages images;
  for (int i = 0; i < 40; ++i) images.put(ImageSlot{"f" + std::to_string(i), 1, 1}, {}, std::make_shared<FakeImage>(1));
  EXPECT_EQ(images.usage().images, kKeptImageCount);
  EXPECT_FALSE(images.find(ImageSlot{"f0", 1, 1})) << "the oldest went";
  EXPECT_TRUE(images.find(ImageSlot{"f39", 1, 1}));

  std::vector<bool> woke;
  std::thread preparer([&] {
    while (images.wait_for_work()) woke.push_back(true);
    woke.push_back(false);
  });
  images.wake();
  images.stop();
  preparer.join();
  ASSERT_FALSE(woke.empty());
  EXPECT_FALSE(woke.back()) << "stop ends the wait";
}

}  // namespace
}  // namespace velmot::ui
