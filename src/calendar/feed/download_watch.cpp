/*
 * Polls every 100 ms for a stop request or a passed deadline, then records the reason and cancels
 * the download.
 */
#include "calendar/feed/download_watch.h"

namespace velmot::calendar::feed {

namespace {
// How soon a stop request or the deadline is noticed.
constexpr std::chrono::milliseconds kPoll{100};
}  // namespace

// The check keeps `this` and a reference to `stop`, so the flag has to outlive the watch.
DownloadWatch::DownloadWatch(std::chrono::milliseconds deadline, const std::atomic<bool>& stop,
                             std::function<void()> cancel)
    : watch_(
          [this, end = std::chrono::steady_clock::now() + deadline, &stop, cancel = std::move(cancel)] {
            DownloadCancel why = DownloadCancel::none;
            // Tested first, so a stop request wins when the deadline has passed as well.
            if (stop.load(std::memory_order_acquire)) {
              why = DownloadCancel::stopping;
            } else if (std::chrono::steady_clock::now() >= end) {
              why = DownloadCancel::timed_out;
            } else {
              return false;
            }
            cancelled_.store(why, std::memory_order_release);
            cancel();
            return true;
          },
          kPoll) {}

}  // namespace velmot::calendar::feed
