// The limits of one feed download beyond WinHTTP's time-outs, which count per operation, so a
// server that sends a byte every few seconds never trips them and holds the download (and Exit,
// which waits for the sync thread) until the size cap. The watch cancels the download when its
// overall deadline passes or the program stops; cancelling closes the request, which makes the
// blocked WinHTTP call return.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "shared_state/watch_thread.h"

namespace velmot::calendar::feed {

// A feed that needs longer fails as timed out.
inline constexpr std::chrono::milliseconds kFeedDeadline{120'000};

enum class DownloadCancel { none, timed_out, stopping };

class DownloadWatch {
 public:
  // Starts watching at once; throws std::system_error when its thread cannot be started.
  // `cancel` is called at most once, from the watch's thread.
  DownloadWatch(std::chrono::milliseconds deadline, const std::atomic<bool>& stop, std::function<void()> cancel);

  // The download has ended: the watch ends and is joined.
  void finish() noexcept { watch_.finish(); }
  // Why the download was cancelled; set before `cancel` is called, so a WinHTTP call that failed
  // because of it already sees it.
  DownloadCancel cancelled() const noexcept { return cancelled_.load(std::memory_order_acquire); }

 private:
  std::atomic<DownloadCancel> cancelled_{DownloadCancel::none};
  shared_state::WatchThread watch_;  // last: it reads the member above
};

}  // namespace velmot::calendar::feed
