#pragma once
// Background work of the program: a task gets copies of everything it needs,
// produces exactly one record, hands it to the window thread through a
// bounded queue and then announces it (the Windows side posts a message).
// The window thread takes records without ever waiting.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "http.hpp"
#include "thread_name.hpp"

namespace kestro {

// A fixed-capacity queue between threads: `push` waits while the queue is
// full; `tryTake` never waits. Once closed, pushes return false at once, also
// those already waiting, so that no producer outlives its consumer.
template <typename T>
class boundedQueue {
 public:
  explicit boundedQueue(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  [[nodiscard]] bool push(T item) {
    std::unique_lock lock(mutex_);
    notFull_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
    if (closed_) return false;
    items_.push_back(std::move(item));
    return true;
  }

  // The same, but a producer whose work was cancelled gives up instead of
  // waiting for room: its record would be dropped anyway. Cancelling cannot
  // wake the wait, so it looks again every 50 ms while the queue is full.
  [[nodiscard]] bool push(T item, const cancelHandle& cancel) {
    std::unique_lock lock(mutex_);
    while (!closed_ && items_.size() >= capacity_) {
      if (cancel.cancelled()) return false;
      notFull_.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (closed_) return false;
    items_.push_back(std::move(item));
    return true;
  }

  std::optional<T> tryTake() {
    std::optional<T> item;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) return item;
      item.emplace(std::move(items_.front()));
      items_.pop_front();
    }
    notFull_.notify_one();
    return item;
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    notFull_.notify_all();
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable notFull_;
  std::deque<T> items_;
  bool closed_ = false;
};

// Runs the tasks of one kind and owns their result queue. Destroying the
// runner (or `stop`) cancels the tasks still running, closes the queue and
// waits for their threads, so no task ever touches a queue that is gone.
// Each task's thread carries the runner's name, which says what it does.
template <typename Record>
class taskRunner {
 public:
  using work = std::function<Record(const cancelHandle&)>;
  using announce = std::function<void()>;

  taskRunner(std::size_t capacity, std::string_view name) : results_(capacity), name_(name) {}
  ~taskRunner() { stop(); }
  taskRunner(const taskRunner&) = delete;
  taskRunner& operator=(const taskRunner&) = delete;

  // Runs `task` on a thread of its own; its record goes into the queue, then
  // `done` runs on that thread (unless the runner has stopped meanwhile).
  // False when no thread could be started: nothing runs and nothing arrives.
  [[nodiscard]] bool start(cancelHandle cancel, work task, announce done) {
    reapFinished();
    auto& slot =
        running_.emplace_back(runningTask{{}, cancel, std::make_shared<std::atomic<bool>>()});
    try {
      slot.thread = std::thread(
          [this, cancel, task = std::move(task), done = std::move(done), finished = slot.finished] {
            nameThisThread(name_);
            if (results_.push(task(cancel), cancel) && done) done();
            finished->store(true);
          });
    } catch (const std::system_error&) {
      running_.pop_back();
      return false;
    }
    return true;
  }

  std::optional<Record> tryTake() { return results_.tryTake(); }
  std::size_t waiting() const { return results_.size(); }

  void stop() {
    results_.close();
    for (auto& task : running_) task.cancel.cancel();
    for (auto& task : running_) {
      if (task.thread.joinable()) task.thread.join();
    }
    running_.clear();
  }

 private:
  struct runningTask {
    std::thread thread;
    cancelHandle cancel;
    std::shared_ptr<std::atomic<bool>> finished;
  };

  void reapFinished() {
    std::erase_if(running_, [](runningTask& task) {
      if (!task.finished->load()) return false;
      task.thread.join();
      return true;
    });
  }

  boundedQueue<Record> results_;
  const std::string name_;
  std::list<runningTask> running_;
};

}  // namespace kestro
