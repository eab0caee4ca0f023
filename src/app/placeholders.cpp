/*
 * Both workers poll the stop flag every 100 ms, so they return soon after it is set and can be
 * joined.
 */
#include "app/placeholders.h"

#include <chrono>
#include <thread>

namespace velmot::app {

namespace {
void wait_for_stop() {
  while (!stop_requested.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
}  // namespace

void power_monitor_placeholder(SharedStateHandle) { wait_for_stop(); }
void calendar_alarm_worker_placeholder(SharedStateHandle) { wait_for_stop(); }

}  // namespace velmot::app
