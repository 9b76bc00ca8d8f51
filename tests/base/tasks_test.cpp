#include "tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace kestro {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, PushWaitsWhileFullAndTakeNeverWaits) {
  boundedQueue<int> queue(2);
  EXPECT_FALSE(queue.tryTake().has_value());
  ASSERT_TRUE(queue.push(1));
  ASSERT_TRUE(queue.push(2));
  std::atomic<bool> pushed{false};
  std::thread producer([&] { pushed = queue.push(3); });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(pushed);
  EXPECT_EQ(queue.tryTake(), 1);
  producer.join();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(queue.tryTake(), 2);
  EXPECT_EQ(queue.tryTake(), 3);
  EXPECT_FALSE(queue.tryTake().has_value());
}

TEST(BoundedQueue, CloseReleasesWaitingProducers) {
  boundedQueue<int> queue(1);
  ASSERT_TRUE(queue.push(1));
  auto blocked = std::async(std::launch::async, [&] { return queue.push(2); });
  EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);
  queue.close();
  EXPECT_FALSE(blocked.get());
  EXPECT_FALSE(queue.push(3));
  EXPECT_EQ(queue.tryTake(), 1);  // what was queued before stays takeable
}

TEST(BoundedQueue, CancelledProducerGivesUpOnAFullQueue) {
  boundedQueue<int> queue(1);
  ASSERT_TRUE(queue.push(1));
  cancelHandle cancel;
  auto blocked = std::async(std::launch::async, [&] { return queue.push(2, cancel); });
  EXPECT_EQ(blocked.wait_for(80ms), std::future_status::timeout);
  cancel.cancel();
  EXPECT_FALSE(blocked.get());
  EXPECT_EQ(queue.tryTake(), 1);
  EXPECT_FALSE(queue.tryTake().has_value());
  // With room, a cancelled producer's record is still taken: the ticket check
  // of the consumer drops it.
  EXPECT_TRUE(queue.push(3, cancel));
}

TEST(TaskRunner, EachTaskGivesOneRecordThenAnnounces) {
  taskRunner<int> runner(4, "test tasks");
  std::atomic<int> announced{0};
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(runner.start(
        cancelHandle{}, [i](const cancelHandle&) { return i * 10; }, [&] { ++announced; }));
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (announced < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(announced, 3);
  int sum = 0;
  while (auto record = runner.tryTake()) sum += *record;
  EXPECT_EQ(sum, 60);
}

TEST(TaskRunner, StopCancelsRunningTasksAndWaitsForThem) {
  std::atomic<bool> sawCancel{false};
  std::atomic<int> announced{0};
  {
    taskRunner<int> runner(1, "test tasks");
    // One record fills the queue; the second task then waits to push its
    // own, and the third waits for its cancel.
    ASSERT_TRUE(runner.start(
        cancelHandle{}, [](const cancelHandle&) { return 1; }, [&] { ++announced; }));
    ASSERT_TRUE(runner.start(
        cancelHandle{}, [](const cancelHandle&) { return 2; }, [&] { ++announced; }));
    ASSERT_TRUE(runner.start(
        cancelHandle{},
        [&](const cancelHandle& cancel) {
          while (!cancel.cancelled()) std::this_thread::sleep_for(1ms);
          sawCancel = true;
          return 3;
        },
        [&] { ++announced; }));
    while (runner.waiting() == 0) std::this_thread::sleep_for(1ms);
    runner.stop();
    EXPECT_TRUE(sawCancel);
    // The records that found no room are dropped unannounced.
    EXPECT_EQ(announced, 1);
    const auto kept = runner.tryTake();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept == 1 || *kept == 2);
    EXPECT_FALSE(runner.tryTake());
    // A runner that has stopped runs nothing more into its queue.
    ASSERT_TRUE(runner.start(
        cancelHandle{}, [](const cancelHandle&) { return 4; }, [&] { ++announced; }));
  }
  EXPECT_EQ(announced, 1);
}

}  // namespace
}  // namespace kestro
