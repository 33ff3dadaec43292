// GoogleTest's thread start-up gate for a Windows toolchain whose C++
// library has no std::mutex or std::condition_variable: forced into every
// file that includes GoogleTest, so its own form (which needs them) is left
// out. Only GoogleTest's thread helper waits on it.
#pragma once

#include <atomic>
#include <thread>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification &) = delete;
    Notification &operator=(const Notification &) = delete;

    void Notify() { notified_.store(true); }
    void WaitForNotification() {
        while (!notified_.load()) std::this_thread::yield();
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
