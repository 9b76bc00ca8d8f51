/*
 * Checks when the next download is due and how a refresh moves from start to result, with fixed
 * instants passed in as the current time. Most of the RefreshCycle tests drive one scheduleState
 * through a strict order of calls: changeLocation loads a snapshot, beginRefresh hands out a job
 * with a ticket, and acceptResult takes back a result under that ticket. Between those steps
 * pollDelay and onPoll read the same state, so moving a call changes what the later expectations
 * mean. The rest covers reading retry values, the queue that carries results between threads, and
 * labels in three languages.
 */
#include "cadence.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

instant utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s};
}

TEST(RetryAt, Forms) {
  const instant now = utc(2025, 3, 1, 8);
  // An unusable value gives two minutes from now, and so do zero, negative counts and dates that
  // are not after now.
  const instant fallback = now + 120s;
  // The count of seconds stops at 2147483647, and one more falls back instead of wrapping. A
  // two-digit year is read in this century unless that lies too far ahead: 75 gives 2075, fifty
  // years on, but 2099 would be 74 years on, so 99 becomes 1999, which is past and falls back.
  const struct {
    const char* value;
    instant want;
  } cases[] = {
      {"45", now + 45s},
      {" \t45 ", now + 45s},
      {"0045", now + 45s},
      {"2147483647", now + 2147483647s},
      {"2147483648", fallback},
      {"99999999999999999999", fallback},
      {"0", fallback},
      {"-5", fallback},
      {"4.5", fallback},
      {"", fallback},
      {"soon", fallback},
      {"Sat, 01 Mar 2025 09:00:00 GMT", utc(2025, 3, 1, 9)},
      {" Sat, 01 Mar 2025 09:00:00 GMT\r\n", utc(2025, 3, 1, 9)},
      {"Sat, 01 Mar 2025 08:00:00 GMT", fallback},  // not after now
      {"Sat, 01 Mar 2025 07:00:00 GMT", fallback},
      {"Sat, 01 Mar 2025 09:00:00 CET", fallback},
      {"Sat, 1 Mar 2025 09:00:00 GMT", fallback},
      {"Sat, 29 Feb 2025 09:00:00 GMT", fallback},
      {"Sat, 01 Mar 2025 24:00:00 GMT", fallback},
      {"Sat, 01 Mar 2025 09:00:00 GMT x", fallback},
      {"Saturday, 01-Mar-25 09:00:00 GMT", utc(2025, 3, 1, 9)},
      {"Saturday, 01-Mar-25 09:00:00 UTC", utc(2025, 3, 1, 9)},
      {"Thursday, 01-Mar-75 09:00:00 GMT", utc(2075, 3, 1, 9)},
      {"Sunday, 01-Mar-99 09:00:00 GMT", fallback},  // 1999, not 2099
      {"Sat, 01-Mar-25 09:00:00 GMT", fallback},
      {"Sat Mar  1 09:00:00 2025", utc(2025, 3, 1, 9)},
      {"Tue Mar 11 09:00:00 2025", utc(2025, 3, 11, 9)},
      {"Sat Mar 1 09:00:00 2025", fallback},
      {"Sat Mar  1 09:00:00 2025 GMT", fallback},
      // No upper bound; past the range of an instant it saturates.
      {"Wed, 01 Mar 2062 09:00:00 GMT", utc(2062, 3, 1, 9)},
      {"Fri, 31 Dec 9999 23:59:59 GMT", instant::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(retryAt(c.value, now), c.want) << '"' << c.value << '"';
}

// The due time is the later of the last start plus the interval and the retry time. A last start
// at 07:55 with 15 minutes gives 08:10, so a retry time of 08:01 changes nothing, while one of
// 11:00 wins.
TEST(NextPoll, Rules) {
  const instant now = utc(2025, 3, 1, 8);
  const struct {
    const char* name;
    // A zero instant stands for no last start or no retry time; as a result it means that no poll
    // is planned.
    instant last, until;
    int minutes;
    bool groupKnown;
    instant want;
  } cases[] = {
      {"manual only", now - 1h, {}, 0, true, {}},
      {"no group", now - 1h, {}, 15, false, {}},
      {"never fetched", {}, {}, 15, true, now},
      {"one interval after the last start", now - 5min, {}, 15, true, now + 10min},
      {"overdue", now - 1h, {}, 15, true, now - 45min},
      {"retry time later than the interval", now - 5min, now + 3h, 15, true, now + 3h},
      {"retry time earlier than the interval", now - 5min, now + 1min, 15, true, now + 10min},
      {"retry time without a last start", {}, now + 30s, 15, true, now + 30s},
  };
  // An overdue poll keeps its past time: 07:00 plus 15 minutes stays 07:15 at 08:00. Turning that
  // into a usable delay is left to pollDelay.
  for (const auto& c : cases) {
    EXPECT_EQ(nextPoll(now, c.last, c.until, c.minutes, c.groupKnown), c.want) << c.name;
  }
}

snapshot savedAt(std::string queue, instant saved) {
  return {"kyivska-oblast", std::move(queue), saved, {{saved + 1h, saved + 3h, false}}};
}

TEST(RefreshCycle, PollTimer) {
  const instant now = utc(2025, 3, 1, 8);
  scheduleState state;
  changeLocation(state, savedAt("3.1", now - 5min));
  // The saved time counts as the last start, so a snapshot stored at 07:55 is not due for another
  // download until 08:10.
  EXPECT_EQ(state.lastFetchStart, now - 5min);
  EXPECT_EQ(pollDelay(state, now, 15, true), 10min);
  EXPECT_EQ(pollDelay(state, now, 0, true), std::nullopt);
  EXPECT_EQ(pollDelay(state, now, 15, false), std::nullopt);
  EXPECT_EQ(pollDelay(state, now + 10min - 1500us, 15, true), 1ms);  // truncated, then at least 1
  // Fifty minutes overdue still gives 1 ms, not zero or a negative delay.
  EXPECT_EQ(pollDelay(state, now + 1h, 15, true), 1ms);

  changeLocation(state, {});  // nothing stored: download at once
  EXPECT_EQ(pollDelay(state, now, 15, true), 1ms);
  EXPECT_EQ(onPoll(state, now, 15, true), onPollAction::refresh);
  EXPECT_EQ(onPoll(state, now, 0, true), onPollAction::none);

  const auto job = beginRefresh(state, now, "kyivska-oblast", "3.1");
  ASSERT_TRUE(job.has_value());
  // A running download turns the timer off and blocks a second start, until acceptResult or
  // changeLocation clears the fetching flag.
  EXPECT_EQ(pollDelay(state, now, 15, true), std::nullopt);
  EXPECT_EQ(onPoll(state, now, 15, true), onPollAction::none);
  EXPECT_FALSE(beginRefresh(state, now, "kyivska-oblast", "3.1").has_value());

  scheduleState noGroup;
  EXPECT_FALSE(beginRefresh(noGroup, now, "kyivska-oblast", "").has_value());
}

TEST(RefreshCycle, ThrottlingAndRecovery) {
  const instant start = utc(2025, 3, 1, 8);
  scheduleState state;
  changeLocation(state, savedAt("3.1", start - 1h));
  // This is a copy, so the comparison after the failure notices if the state's snapshot was
  // replaced or emptied.
  const snapshot shown = state.currentSnapshot;

  auto job = beginRefresh(state, start, "kyivska-oblast", "3.1");
  ASSERT_TRUE(job.has_value());
  EXPECT_TRUE(state.fetching);
  EXPECT_EQ(state.lastFetchStart, start);
  EXPECT_EQ(job->ticket, state.fetchTicket);
  EXPECT_EQ(job->region, "kyivska-oblast");
  EXPECT_EQ(job->group, "3.1");

  // The server asks us to come back in three hours.
  const error throttled{"HTTP 429: retry after ...", errorKind::throttled, start + 3h, 429};
  // The return value tells that the ticket matched and the result was taken, not that the download
  // succeeded.
  EXPECT_TRUE(acceptResult(state, {job->ticket, {}, throttled}));
  // The job's handle shares its state with the one kept in fetchCancel, so ending the refresh
  // shows through the job too.
  EXPECT_TRUE(job->cancel.cancelled());
  EXPECT_FALSE(state.fetchCancel.has_value());
  EXPECT_FALSE(state.fetching);
  EXPECT_TRUE(state.fetchFailed);
  EXPECT_EQ(state.currentSnapshot, shown);
  EXPECT_EQ(state.throttledUntil, start + 3h);

  // The timer is armed for at most an hour and re-armed until the retry time.
  EXPECT_EQ(pollDelay(state, start, 15, true), 1h);
  // The timer fired before the due time: at 09:00 the retry time of 11:00 is two hours off, so it
  // is armed again.
  EXPECT_EQ(onPoll(state, start + 1h, 15, true), onPollAction::rearm);
  EXPECT_EQ(pollDelay(state, start + 1h, 15, true), 1h);
  EXPECT_EQ(onPoll(state, start + 2h, 15, true), onPollAction::rearm);
  EXPECT_EQ(pollDelay(state, start + 2h + 30min, 15, true), 30min);
  // Manual refreshes do nothing before then.
  EXPECT_FALSE(beginRefresh(state, start + 3h - 1s, "kyivska-oblast", "3.1").has_value());
  // The retry time itself already counts as reached, while one second earlier a refresh was still
  // refused.
  EXPECT_EQ(onPoll(state, start + 3h, 15, true), onPollAction::refresh);

  job = beginRefresh(state, start + 3h, "kyivska-oblast", "3.1");
  ASSERT_TRUE(job.has_value());
  const snapshot fresh = savedAt("3.1", start + 3h);
  EXPECT_TRUE(acceptResult(state, {job->ticket, fresh, std::nullopt}));
  EXPECT_FALSE(state.fetchFailed);
  EXPECT_EQ(state.currentSnapshot, fresh);
  EXPECT_TRUE(isZero(state.throttledUntil));
  EXPECT_EQ(pollDelay(state, start + 3h, 15, true), 15min);
}

TEST(RefreshCycle, FailureKeepsTheScheduleAndWaitsOneInterval) {
  const instant start = utc(2025, 3, 1, 8);
  scheduleState state;
  changeLocation(state, savedAt("3.1", start - 20min));
  const snapshot shown = state.currentSnapshot;
  auto job = beginRefresh(state, start, "kyivska-oblast", "3.1");
  ASSERT_TRUE(job.has_value());
  EXPECT_TRUE(acceptResult(state, {job->ticket, {}, error{"timed out", errorKind::timeout}}));
  EXPECT_TRUE(state.fetchFailed);
  EXPECT_EQ(state.currentSnapshot, shown);
  EXPECT_TRUE(isZero(state.throttledUntil));
  // The interval runs from the failed start at 08:00, not from the snapshot saved at 07:40, which
  // would make the next poll overdue at once.
  EXPECT_EQ(pollDelay(state, start + 14s, 15, true), 15min - 14s);
}

TEST(RefreshCycle, ResultOfAnEarlierPlaceIsDropped) {
  const instant start = utc(2025, 3, 1, 8);
  scheduleState state;
  changeLocation(state, savedAt("3.1", start - 20min));
  const auto job = beginRefresh(state, start, "kyivska-oblast", "3.1");
  ASSERT_TRUE(job.has_value());

  // The user switches to group 4.2 while the 3.1 download runs.
  state.throttledUntil = start + 1min;
  const snapshot other = savedAt("4.2", start - 2h);
  changeLocation(state, other);
  EXPECT_TRUE(job->cancel.cancelled());
  EXPECT_FALSE(state.fetching);
  EXPECT_FALSE(state.fetchFailed);
  EXPECT_EQ(state.lastFetchStart, start - 2h);
  // The retry time survives the change of place, so switching groups does not lift the wait.
  EXPECT_EQ(state.throttledUntil, start + 1min);

  // The old ticket no longer matches, so even a good snapshot for 3.1 is dropped and leaves the
  // state as it was.
  EXPECT_FALSE(acceptResult(state, {job->ticket, savedAt("3.1", start), std::nullopt}));
  EXPECT_EQ(state.currentSnapshot, other);
  EXPECT_FALSE(state.fetchFailed);
}

// A client that fails every request the way a cancelled one does.
class cancelledClient : public httpClient {
 public:
  std::expected<httpResponse, error> send(const httpRequest&, const cancelHandle&) override {
    return std::unexpected(error{"cancelled", errorKind::cancelled});
  }
};

TEST(RefreshCycle, TaskSendsExactlyOneResult) {
  // Room for both results is needed because push waits while the queue is full, and this thread
  // does the pushing and the taking.
  boundedQueue<result> results(2);
  cancelledClient client;
  runFetchJob(client, fetchJob{cancelHandle{}, "kyivska-oblast", "3.1", 7}, results);
  runFetchJob(client, fetchJob{cancelHandle{}, "atlantis", "3.1", 8}, results);
  auto first = results.tryTake();
  auto second = results.tryTake();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(results.tryTake().has_value());
  EXPECT_EQ(first->ticket, 7u);
  ASSERT_TRUE(first->err.has_value());
  EXPECT_EQ(first->err->kind, errorKind::cancelled);
  EXPECT_EQ(second->ticket, 8u);
  ASSERT_TRUE(second->err.has_value());
  // The unknown region is refused before the client's own error can come into play, yet a result
  // still arrives under ticket 8.
  EXPECT_EQ(second->err->text, "invalid queue");
  EXPECT_EQ(second->snap, snapshot{});
}

TEST(BoundedQueue, PushWaitsWhileFullAndTakeNeverWaits) {
  boundedQueue<int> queue(2);
  EXPECT_FALSE(queue.tryTake().has_value());
  queue.push(1);
  queue.push(2);
  std::atomic<bool> pushed{false};
  std::thread producer([&] {
    queue.push(3);
    pushed = true;
  });
  // Gives the producer time to reach push. If it starts late the check below still passes, it just
  // proves less.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(pushed);
  EXPECT_EQ(queue.tryTake(), 1);
  // The take above freed a place; without it the producer would stay in push and this join would
  // not return.
  producer.join();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(queue.tryTake(), 2);
  EXPECT_EQ(queue.tryTake(), 3);
  EXPECT_FALSE(queue.tryTake().has_value());
}

TEST(Labels, FrequencyLabel) {
  const struct {
    int minutes;
    const char *ru, *uk, *en;
  } cases[] = {
      {0, "Только вручную", "Лише вручну", "Manual only"},
      {1, "Каждую минуту", "Щохвилини", "Every minute"},
      {15, "Каждые 15 мин", "Кожні 15 хв", "Every 15 min"},
      {60, "Каждые 60 мин", "Кожні 60 хв", "Every 60 min"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(
        testing::saysInEachLanguage([&] { return frequencyLabel(c.minutes); }, {c.ru, c.uk, c.en}))
        << c.minutes;
  }
  EXPECT_TRUE(testing::saysInEachLanguage(shortMinutes, {" мин", " хв", " min"}));
}

}  // namespace
}  // namespace kestro
