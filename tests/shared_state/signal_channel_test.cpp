/*
 * Checks a channel that carries bare signals from senders to one receiver. Signals are queued and
 * counted, not merged, and each wait ends with a signal, a timeout or the news that no sender is
 * left.
 */
#include "shared_state/signal_channel.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmot::shared_state {
namespace {

using std::chrono::milliseconds;

// A receiver loop as the sync worker runs it: one pass per message.
int passes_until_quiet(SignalReceiver& rx) {
  // Counts signals until 50 ms pass without one; a disconnect ends the loop too.
  int passes = 0;
  while (rx.receive_for(milliseconds(50)) == Received::signal) ++passes;
  return passes;
}

TEST(SignalChannel, ThreeSignalsAreThreePasses) {
  SignalChannel ch = make_signal_channel();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ch.sender.send());
  EXPECT_EQ(passes_until_quiet(ch.receiver), 3);
}

TEST(SignalChannel, WakesAWaitingReceiver) {
  SignalChannel ch = make_signal_channel();
  // The thread gets its own copy of the sender. Its short sleep gives the receiver time to start
  // waiting.
  std::thread sender([tx = ch.sender] {
    std::this_thread::sleep_for(milliseconds(20));
    (void)tx.send();
  });
  EXPECT_EQ(ch.receiver.receive_for(milliseconds(10000)), Received::signal);
  sender.join();
}

TEST(SignalChannel, TimesOutWithoutASignal) {
  SignalChannel ch = make_signal_channel();
  EXPECT_EQ(ch.receiver.receive_for(milliseconds(1)), Received::timed_out);
}

TEST(SignalChannel, ASendAfterTheReceiverHasGoneIsIgnored) {
  // Held by pointer so that the receiver can be destroyed while the copied sender lives on.
  auto ch = std::make_unique<SignalChannel>(make_signal_channel());
  SignalSender tx = ch->sender;
  ch.reset();
  EXPECT_FALSE(tx.send());
  EXPECT_FALSE(tx.send());
}

TEST(SignalChannel, TheReceiverSeesWhenEverySenderHasGone) {
  SignalReceiver rx = [] {
    SignalChannel ch = make_signal_channel();
    EXPECT_TRUE(ch.sender.send());
    // Only the receiver leaves the lambda; the sole sender is destroyed with the channel.
    return std::move(ch.receiver);
  }();
  EXPECT_EQ(rx.receive_for(milliseconds(1)), Received::signal);  // what was sent still arrives
  EXPECT_EQ(rx.receive_for(milliseconds(10000)), Received::disconnected);
}

}  // namespace
}  // namespace velmot::shared_state
