#pragma once
// Waits, within a bound, for something that another thread or process brings about.

#include <chrono>
#include <functional>
#include <thread>

namespace ferrolith_test {

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

} // namespace ferrolith_test
