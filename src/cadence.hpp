#pragma once
// Timing rules of the program: reminder lead times, the poll schedule of the
// calendar downloads and the server's retry time, and the decisions of the
// schedule's refresh cycle. The Win32 side only arms timers, starts the
// background task and repaints as these functions say.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "http.hpp"
#include "schedule.hpp"

namespace kestro {

// Lead times in minutes, normalised: 1..180, first occurrence only, at most
// twelve values, ascending.
std::vector<int> cleanAlertLeads(const std::vector<int>& leads);

// The moment a Retry-After value allows the next request: delta seconds or
// one of the three HTTP date forms. Anything unreadable, and any moment not
// after now, gives now + 120 s. Dates past the range of `instant` saturate.
instant retryAt(std::string_view value, instant now);

// When the next automatic download is due; zero when none is (manual refresh
// only, or no group chosen).
instant nextPoll(instant now, instant lastFetchStart, instant throttledUntil, int refreshMinutes,
                 bool groupKnown);

// The refresh intervals the menu offers, in menu order; 0 is manual only.
inline constexpr std::array<int, 6> kRefreshChoices = {1, 10, 15, 30, 60, 0};
// "Every 15 min" and its kin in the interface language.
std::string frequencyLabel(int minutes);
// " мин" / " хв" / " min" in the interface language.
std::string shortMinutes();

// A fixed-capacity queue between threads: `push` waits while the queue is
// full; `tryTake` never waits, so the window thread cannot block on it.
template <typename T>
class boundedQueue {
 public:
  explicit boundedQueue(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  void push(T item) {
    std::unique_lock lock(mutex_);
    notFull_.wait(lock, [&] { return items_.size() < capacity_; });
    items_.push_back(std::move(item));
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

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable notFull_;
  std::deque<T> items_;
};

// The outcome of one calendar download.
struct result {
  std::uint64_t ticket = 0;
  snapshot snap;  // empty on failure
  std::optional<error> err;
};

// The results of calendar downloads, capacity 32.
boundedQueue<result>& scheduleResults();

// The schedule state of the window thread.
struct scheduleState {
  snapshot currentSnapshot;
  bool fetching = false;
  bool fetchFailed = false;
  std::uint64_t fetchTicket = 0;
  std::optional<cancelHandle> fetchCancel;
  instant lastFetchStart{};
  instant throttledUntil{};
};

// What the poll timer should be armed for: nothing while a download runs or
// when no download is due, else the time to the next one, cut to 1 ms..1 h.
std::optional<std::chrono::milliseconds> pollDelay(const scheduleState& state, instant now,
                                                   int refreshMinutes, bool groupKnown);

enum class onPollAction {
  none,     // no timer: nothing is due or a download runs
  rearm,    // the one-hour cut fired early: arm the timer again
  refresh,  // start a download
};
onPollAction onPoll(const scheduleState& state, instant now, int refreshMinutes, bool groupKnown);

// Everything a download task needs; it touches nothing else.
struct fetchJob {
  cancelHandle cancel;
  std::string region;
  std::string group;
  std::uint64_t ticket = 0;
};

// Starts a download when allowed: a group is chosen, none is running and the
// server's retry time has passed (manual refreshes included). Marks the state
// as fetching with a new ticket and cancel handle; the caller then stops the
// poll timer, repaints and runs the job on a background task.
std::optional<fetchJob> beginRefresh(scheduleState& state, instant now, std::string_view region,
                                     std::string_view group);

// The body of the background task: downloads and puts exactly one result into
// `results` (waiting while it is full). The caller then posts its message.
void runFetchJob(httpClient& client, const fetchJob& job, boundedQueue<result>& results);

// Takes a finished download's result. False when its ticket is stale: the
// result is dropped and nothing changed. True when applied; the caller then
// re-arms the poll timer, repaints and checks for due reminders.
bool acceptResult(scheduleState& state, result r);

// A new place (settlement or group), also at start: any running download's
// result becomes stale and the restored snapshot is shown. The server's retry
// time is kept. The caller then re-arms the poll timer and repaints.
void changeLocation(scheduleState& state, snapshot restored);

// Cancels the running download, if any (also at window destruction).
void cancelFetch(scheduleState& state);

}  // namespace kestro
