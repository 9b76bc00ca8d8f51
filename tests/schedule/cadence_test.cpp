/*
 * Checks when the schedule is downloaded again and how the outcome of a download changes what is
 * kept. Most tests drive one scheduleState by hand: changeLocation loads a stored snapshot,
 * beginRefresh hands out a job with a ticket, acceptResult applies the result that carries this
 * ticket, and pollDelay and onPoll say what the timer does in between. The current time is passed
 * in as an argument, so hours pass without waiting. One test runs a real task through startRefresh
 * and the download hub, and the last ones cover labels and the downloaded flag.
 */
#include "cadence.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kyiv_zone.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

using testing::utc;

// The expected time is the later of last plus the interval and the retry time. With now at 08:00
// and a last start at 07:55, 15 minutes give 08:10, while a retry time of 11:00 moves it to 11:00.
// A last start after now counts as now, otherwise a clock set back would hold up polling. kNoTime
// as the result means that no poll is due at all.
TEST(NextPoll, Rules) {
  const instant now = utc(2025, 3, 1, 8);
  const struct {
    const char* name;
    instant last, until;
    int minutes;
    bool groupKnown;
    instant want;
  } cases[] = {
      {"manual only", now - 1h, kNoTime, 0, true, kNoTime},
      {"no group", now - 1h, kNoTime, 15, false, kNoTime},
      {"never fetched", kNoTime, kNoTime, 15, true, now},
      {"one interval after the last start", now - 5min, kNoTime, 15, true, now + 10min},
      {"overdue", now - 1h, kNoTime, 15, true, now - 45min},
      {"retry time later than the interval", now - 5min, now + 3h, 15, true, now + 3h},
      {"retry time earlier than the interval", now - 5min, now + 1min, 15, true, now + 10min},
      {"retry time without a last start", kNoTime, now + 30s, 15, true, now + 30s},
      // A snapshot saved before 1970 (or at its first second) is a real time.
      {"saved before 1970", utc(1960, 1, 1), kNoTime, 15, true, utc(1960, 1, 1, 0, 15)},
      {"saved at the epoch", utc(1970, 1, 1), kNoTime, 15, true, utc(1970, 1, 1, 0, 15)},
      // The clock was set back after the last download.
      {"last start in the future", now + 2h, kNoTime, 15, true, now + 15min},
      {"last start at the end of time", kLatest, kNoTime, 60, true, now + 1h},
      {"retry time at the end of time", now - 5min, kLatest, 15, true, kLatest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nextPoll(now, c.last, c.until, c.minutes, c.groupKnown), c.want) << c.name;
  }
}

// The single slot runs from one to three hours after saved, so snapshots saved at different times
// also differ in their slots.
snapshot savedAt(std::string queue, instant saved) {
  return {"kyivska-oblast", std::move(queue), saved, {{saved + 1h, saved + 3h, false}}};
}

TEST(RefreshCycle, PollTimer) {
  const instant now = utc(2025, 3, 1, 8);
  scheduleState state;
  changeLocation(state, savedAt("3.1", now - 5min));
  // The stored snapshot's save time stands in for the last start, so a restart does not download a
  // five-minute-old schedule again.
  EXPECT_EQ(state.lastFetchStart, now - 5min);
  EXPECT_EQ(pollDelay(state, now, 15, true), 10min);
  EXPECT_EQ(pollDelay(state, now, 0, true), std::nullopt);
  EXPECT_EQ(pollDelay(state, now, 15, false), std::nullopt);
  EXPECT_EQ(pollDelay(state, now + 10min - 1500us, 15, true), 1ms);  // truncated, then at least 1
  // The poll was due at 08:10 and it is now 09:00; an overdue poll still gets 1 ms, not zero or a
  // negative delay.
  EXPECT_EQ(pollDelay(state, now + 1h, 15, true), 1ms);

  changeLocation(state, {});  // nothing stored: download at once
  EXPECT_EQ(pollDelay(state, now, 15, true), 1ms);
  EXPECT_EQ(onPoll(state, now, 15, true), onPollAction::refresh);
  EXPECT_EQ(onPoll(state, now, 0, true), onPollAction::none);

  const auto job = beginRefresh(state, now, "kyivska-oblast", "3.1");
  ASSERT_TRUE(job.has_value());
  // No timer is armed while a download runs, and a tick that arrives anyway is ignored; the end of
  // the download has to arm it again.
  EXPECT_EQ(pollDelay(state, now, 15, true), std::nullopt);
  EXPECT_EQ(onPoll(state, now, 15, true), onPollAction::none);
  EXPECT_FALSE(beginRefresh(state, now, "kyivska-oblast", "3.1").has_value());

  scheduleState noGroup;
  // An empty group is refused before a job exists, so there is nothing to cancel or accept.
  EXPECT_FALSE(beginRefresh(noGroup, now, "kyivska-oblast", "").has_value());
}

TEST(RefreshCycle, ThrottlingAndRecovery) {
  const instant start = utc(2025, 3, 1, 8);
  scheduleState state;
  changeLocation(state, savedAt("3.1", start - 1h));
  // A copy taken before the download, to show later that a failed result leaves the schedule on
  // display untouched.
  const snapshot shown = state.currentSnapshot;

  auto job = beginRefresh(state, start, "kyivska-oblast", "3.1");
  ASSERT_TRUE(job.has_value());
  EXPECT_TRUE(state.fetching);
  // The interval counts from the start of the attempt, not from its end.
  EXPECT_EQ(state.lastFetchStart, start);
  EXPECT_EQ(job->ticket, state.download.ticket());
  EXPECT_EQ(job->region, "kyivska-oblast");
  EXPECT_EQ(job->group, "3.1");

  // The server asks us to come back in three hours.
  const error throttled{"HTTP 429: retry after ...", errorKind::throttled, start + 3h, 429};
  // True means that the ticket was current and the result was applied, not that the download
  // succeeded.
  EXPECT_TRUE(acceptResult(state, {job->ticket, {}, throttled}));
  EXPECT_TRUE(job->cancel.cancelled());
  EXPECT_FALSE(state.download.running());
  EXPECT_FALSE(state.fetching);
  EXPECT_TRUE(state.fetchFailed);
  EXPECT_EQ(state.currentSnapshot, shown);
  EXPECT_EQ(state.throttledUntil, start + 3h);

  // The timer is armed for at most an hour and re-armed until the retry time.
  EXPECT_EQ(pollDelay(state, start, 15, true), 1h);
  // The timer fires at 09:00 but the retry time is 11:00, so the tick only asks for a new timer.
  // From 10:30 the remaining 30 minutes are under the one-hour cap and are used as they are.
  EXPECT_EQ(onPoll(state, start + 1h, 15, true), onPollAction::rearm);
  EXPECT_EQ(pollDelay(state, start + 1h, 15, true), 1h);
  EXPECT_EQ(onPoll(state, start + 2h, 15, true), onPollAction::rearm);
  EXPECT_EQ(pollDelay(state, start + 2h + 30min, 15, true), 30min);
  // Manual refreshes do nothing before then.
  EXPECT_FALSE(beginRefresh(state, start + 3h - 1s, "kyivska-oblast", "3.1").has_value());
  // The retry time itself already counts as reached: one second earlier a refresh is refused, at
  // 11:00 it is due.
  EXPECT_EQ(onPoll(state, start + 3h, 15, true), onPollAction::refresh);

  job = beginRefresh(state, start + 3h, "kyivska-oblast", "3.1");
  ASSERT_TRUE(job.has_value());
  const snapshot fresh = savedAt("3.1", start + 3h);
  EXPECT_TRUE(acceptResult(state, {job->ticket, fresh, std::nullopt}));
  EXPECT_FALSE(state.fetchFailed);
  EXPECT_EQ(state.currentSnapshot, fresh);
  // A success clears the retry time; the next poll then depends on the interval alone.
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
  // The attempt began at 08:00, so the next is due at 08:15, and 14 seconds in 14 min 46 s remain.
  // Counted from the snapshot saved at 07:40 the poll would be overdue and the failed request
  // repeated at once.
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
  // The server's retry time outlives the change of group, while the failure flag and the last
  // start belong to the place and are replaced.
  EXPECT_EQ(state.throttledUntil, start + 1min);

  // changeLocation has made the old ticket stale, so even a successful result is refused;
  // otherwise the 3.1 schedule would appear under group 4.2.
  EXPECT_FALSE(acceptResult(state, {job->ticket, savedAt("3.1", start), std::nullopt}));
  EXPECT_EQ(state.currentSnapshot, other);
  EXPECT_FALSE(state.fetchFailed);
}

// A client that fails every request the way a cancelled one does.
class cancelledClient : public httpClient {
 public:
  // Fails at once without looking at the request or the handle, so the task ends quickly and needs
  // no network.
  std::expected<httpResponse, error> send(const httpRequest&, const cancelHandle&) override {
    return std::unexpected(error{"cancelled", errorKind::cancelled});
  }
};

TEST(RefreshCycle, TaskSendsExactlyOneResult) {
  downloadHub hub;
  // Atomic because the announcement may come from the task's thread while this one polls the
  // counter.
  std::atomic<int> announced{0};
  hub.announceWith([&](downloadMessage) { ++announced; });
  downloadChannel<result> tasks(hub, downloadMessage::schedule, kScheduleResultsCapacity);
  auto client = std::make_shared<cancelledClient>();
  scheduleState state;
  const instant now = utc(2025, 3, 1, 8);
  std::optional<result> taken;
  // The announcement carries no result; take receives it when the hub delivers the message below.
  const auto take = [&](result r) { taken = std::move(r); };
  ASSERT_TRUE(startRefresh(state, tasks, client, now, "kyivska-oblast", "3.1", take));
  EXPECT_TRUE(state.fetching);
  // While it runs, no second download starts.
  EXPECT_FALSE(startRefresh(state, tasks, client, now, "kyivska-oblast", "3.1", take));
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // The wait is bounded, so a lost announcement fails the count check after ten seconds instead of
  // hanging the test.
  while (announced == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(announced, 1);
  ASSERT_TRUE(hub.deliver(static_cast<unsigned>(downloadMessage::schedule)));
  ASSERT_TRUE(taken);
  EXPECT_EQ(tasks.waiting(), 0u);
  EXPECT_EQ(taken->ticket, state.download.ticket());
  ASSERT_TRUE(taken->err.has_value());
  EXPECT_EQ(taken->err->kind, errorKind::cancelled);
  // A cancelled result under the current ticket is still accepted; without that, fetching would
  // stay set and block later downloads.
  EXPECT_TRUE(acceptResult(state, std::move(*taken)));
  EXPECT_FALSE(state.fetching);

  // A job for a place that is not in the table fails in the task, not before.
  const auto invalid = runFetchJob(*client, fetchJob{cancelHandle{}, "atlantis", "3.1", 8});
  // The ticket comes back even with an error, which lets acceptResult match the failure to its
  // download.
  EXPECT_EQ(invalid.ticket, 8u);
  ASSERT_TRUE(invalid.err.has_value());
  EXPECT_EQ(invalid.err->text, "invalid queue");
  EXPECT_EQ(invalid.snap, snapshot{});
}

// One minute has its own wording in each language, and 60 stays in minutes rather than becoming an
// hour.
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
    EXPECT_TRUE(testing::saysInEachLanguage(
        [&](int lang) { return frequencyLabel(c.minutes, lang); }, {c.ru, c.uk, c.en}))
        << c.minutes;
  }
  EXPECT_TRUE(testing::saysInEachLanguage(shortMinutes, {" мин", " хв", " min"}));
}

// Kyiv wall-clock time on a date of March 2025 (EET, UTC+2).
instant kyiv(unsigned d, int h, int mi = 0) {
  // The fixed two hours hold until the clocks go forward on 30 March, so later dates need another
  // offset.
  return utc(2025, 3, d, h - 2, mi);
}

// downloaded turns true with the first accepted success, survives a later failure and is cleared
// by changeLocation, so a stored snapshot is never mistaken for one fetched in this run.
TEST(RefreshCycle, OnlyADownloadOfThisRunIsCompared) {
  scheduleState state;
  changeLocation(state, savedAt("3.1", kyiv(1, 9)));
  EXPECT_FALSE(state.downloaded) << "the cache restored at start";
  ASSERT_TRUE(beginRefresh(state, kyiv(1, 10), "kyiv", "3.1"));
  ASSERT_TRUE(acceptResult(state, {state.download.ticket(), savedAt("3.1", kyiv(1, 10)), {}}));
  EXPECT_TRUE(state.downloaded);
  ASSERT_TRUE(beginRefresh(state, kyiv(1, 10, 15), "kyiv", "3.1"));
  ASSERT_TRUE(acceptResult(state, {state.download.ticket(), {}, error{"HTTP 500"}}));
  EXPECT_TRUE(state.downloaded) << "a failure keeps the downloaded schedule";
  changeLocation(state, savedAt("3.2", kyiv(1, 9)));
  EXPECT_FALSE(state.downloaded) << "another place's cache";
}

}  // namespace
}  // namespace kestro
