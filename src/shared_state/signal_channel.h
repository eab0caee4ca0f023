// An unbounded first-in-first-out channel of empty messages between threads: any number of
// senders, one receiver. Each send is one message; a send after the receiver has gone fails.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

namespace velmot::shared_state {

namespace detail {
struct SignalQueue {
  std::mutex mutex;
  std::condition_variable arrived;
  std::size_t pending = 0;
  std::size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

class SignalSender {
 public:
  explicit SignalSender(std::shared_ptr<detail::SignalQueue> queue) : queue_(std::move(queue)) { add_sender(); }
  SignalSender(const SignalSender& o) : queue_(o.queue_) { add_sender(); }
  SignalSender& operator=(const SignalSender&) = delete;
  ~SignalSender() {
    {
      std::lock_guard<std::mutex> hold(queue_->mutex);
      --queue_->senders;
    }
    queue_->arrived.notify_all();
  }

  // False when the receiver has gone; the message is then dropped.
  bool send() const {
    {
      std::lock_guard<std::mutex> hold(queue_->mutex);
      if (!queue_->receiver_alive) return false;
      ++queue_->pending;
    }
    queue_->arrived.notify_one();
    return true;
  }

 private:
  void add_sender() {
    std::lock_guard<std::mutex> hold(queue_->mutex);
    ++queue_->senders;
  }
  std::shared_ptr<detail::SignalQueue> queue_;
};

enum class Received { signal, timed_out, disconnected };

class SignalReceiver {
 public:
  explicit SignalReceiver(std::shared_ptr<detail::SignalQueue> queue) : queue_(std::move(queue)) {}
  SignalReceiver(SignalReceiver&&) noexcept = default;
  SignalReceiver(const SignalReceiver&) = delete;
  SignalReceiver& operator=(const SignalReceiver&) = delete;
  ~SignalReceiver() {
    if (!queue_) return;
    std::lock_guard<std::mutex> hold(queue_->mutex);
    queue_->receiver_alive = false;
    queue_->pending = 0;
  }

  // Takes one message, waiting up to `timeout`; disconnected once every sender has gone and
  // no message is left.
  Received receive_for(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(queue_->mutex);
    queue_->arrived.wait_for(hold, timeout, [&] { return queue_->pending > 0 || queue_->senders == 0; });
    if (queue_->pending > 0) {
      --queue_->pending;
      return Received::signal;
    }
    return queue_->senders == 0 ? Received::disconnected : Received::timed_out;
  }

 private:
  std::shared_ptr<detail::SignalQueue> queue_;
};

struct SignalChannel {
  SignalSender sender;
  SignalReceiver receiver;
};

inline SignalChannel make_signal_channel() {
  auto queue = std::make_shared<detail::SignalQueue>();
  return SignalChannel{SignalSender(queue), SignalReceiver(queue)};
}

}  // namespace velmot::shared_state
