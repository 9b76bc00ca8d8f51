// The incidents view's refresh cycle and the decisions its drawing and
// clicks rest on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "incidents.hpp"
#include "storage.hpp"
#include "test_support.hpp"

namespace kestro {
namespace {

using namespace std::chrono_literals;
using testing::utc;

// Tests pass this moment in as the clock reading, and other times are offsets from it, so results
// do not depend on when they run.
const instant kNow = utc(2026, 3, 1, 12, 0);
constexpr std::string_view kRegion = "kyivska-oblast";

// The flag sets the source as well as the emergency mark; the label checks at the end rely on that
// pairing.
incidentNotice notice(bool emergency, instant at, std::string url) {
  return {"Аварійні відключення", std::move(url), emergency ? "Укренерго" : "ДТЕК", at, emergency};
}

incidentData checkedAt(instant checked) {
  incidentData data;
  data.Region = kRegion;
  data.Checked = checked;
  data.SourceChecked = checked;
  return data;
}

// The last start is an hour back, past both the 90 s and the 15 min spacing, and nothing is
// running, so a test begins with a refresh allowed.
incidentState readyState() {
  incidentState state;
  state.current = checkedAt(kNow - 1h);
  state.lastStart = state.current.Checked;
  return state;
}

TEST(IncidentRefresh, StartsOnlyWhenAllowed) {
  struct row {
    const char* name;
    std::chrono::seconds sinceLastStart;  // negative: a start in the future
    bool forced, watched;
    instant throttledUntil;
    bool starts;
  };
  // The rows come in pairs around each limit: a start is refused one second before it and allowed
  // exactly on it. For the throttle, throttledUntil equal to now already counts as over.
  const row rows[] = {
      {"neither forced nor watched", 1h, false, false, kNoTime, false},
      {"watched, 15 min spacing not over", 14min + 59s, false, true, kNoTime, false},
      {"watched, 15 min over", 15min, false, true, kNoTime, true},
      {"forced, 90 s spacing not over", 89s, true, false, kNoTime, false},
      {"forced, 90 s over", 90s, true, false, kNoTime, true},
      {"last start in the future counts as long ago", -10min, false, true, kNoTime, true},
      {"throttled, even when forced", 1h, true, true, kNow + 1s, false},
      {"throttle over", 1h, true, true, kNow, true},
  };
  for (const row& r : rows) {
    incidentState state = readyState();
    // A negative value lands in the future: -10min gives kNow + 10min.
    state.lastStart = kNow - r.sinceLastStart;
    state.throttledUntil = r.throttledUntil;
    // Read before the call, because a start must raise it by exactly one; that number later
    // decides whether a result is accepted.
    const std::uint64_t ticket = state.download.ticket();
    auto job = beginIncidentRefresh(state, kRegion, kNow, r.forced, r.watched);
    EXPECT_EQ(job.has_value(), r.starts) << r.name;
    if (!job) continue;
    EXPECT_EQ(job->ticket, ticket + 1) << r.name;
    EXPECT_EQ(job->region, kRegion) << r.name;
    EXPECT_TRUE(state.fetching) << r.name;
    EXPECT_EQ(state.lastStart, kNow) << r.name;
  }
  // Starting from a set that passes, each later line changes one argument, so any of the three
  // alone can turn watching off.
  EXPECT_TRUE(incidentsWatched(15, true, 2));
  EXPECT_FALSE(incidentsWatched(0, true, 2));
  EXPECT_FALSE(incidentsWatched(15, false, 2));
  EXPECT_FALSE(incidentsWatched(15, true, 1));
}

TEST(IncidentRefresh, RefreshPressedTwiceWithin90SecondsStartsOneDownload) {
  testing::tempDir appData;
  // Accepting a good result writes the region's cache under AppData, so the variable points to a
  // temporary folder and the user's own files stay untouched.
  testing::scopedEnv env("AppData", appData.path().string());
  incidentState state = readyState();
  auto first = beginIncidentRefresh(state, kRegion, kNow, true, false);
  ASSERT_TRUE(first);
  EXPECT_FALSE(beginIncidentRefresh(state, kRegion, kNow + 1s, true, false)) << "one is running";
  incidentResult done;
  done.ticket = first->ticket;
  done.data = checkedAt(kNow);
  ASSERT_TRUE(acceptIncidents(state, std::move(done)));
  // The download is finished, so only the spacing can refuse now. It runs from the start at kNow:
  // 60 s is too soon, 90 s is enough.
  EXPECT_FALSE(beginIncidentRefresh(state, kRegion, kNow + 60s, true, false));
  EXPECT_TRUE(beginIncidentRefresh(state, kRegion, kNow + 90s, true, false));
}

TEST(IncidentRefresh, OutcomesChangeTheStateByTicket) {
  testing::tempDir appData;
  testing::scopedEnv env("AppData", appData.path().string());
  incidentState state = readyState();
  const incidentData before = state.current;

  auto job = beginIncidentRefresh(state, kRegion, kNow, true, false);
  ASSERT_TRUE(job);
  incidentResult stale;
  // A result with an older ticket must change nothing, not even the fetching flag, or the running
  // download would lose its right to deliver.
  stale.ticket = job->ticket - 1;
  stale.err = error{"HTTP 500"};
  EXPECT_FALSE(acceptIncidents(state, stale));
  EXPECT_TRUE(state.fetching);

  // 503 without Retry-After: no download for two minutes, reports kept.
  incidentResult throttled;
  throttled.ticket = job->ticket;
  throttled.err = error{"HTTP 503", errorKind::throttled, kNow + 2min, 503};
  ASSERT_TRUE(acceptIncidents(state, throttled));
  // Accepting a result also cancels the handle of its job, even when the download ended by itself.
  EXPECT_TRUE(job->cancel.cancelled());
  EXPECT_FALSE(state.fetching);
  EXPECT_TRUE(state.failed);
  EXPECT_EQ(state.current, before);
  // 119 s is past the 90 s spacing, so the refusal comes from the throttle alone; one second later
  // the refresh starts.
  EXPECT_FALSE(beginIncidentRefresh(state, kRegion, kNow + 119s, true, true));

  auto next = beginIncidentRefresh(state, kRegion, kNow + 2min, true, true);
  ASSERT_TRUE(next);
  incidentResult fresh;
  fresh.ticket = next->ticket;
  fresh.data = checkedAt(kNow + 2min);
  fresh.data.Notices.push_back(notice(true, kNow, "https://t.example/Ukrenergo/7"));
  ASSERT_TRUE(acceptIncidents(state, fresh));
  EXPECT_FALSE(state.failed);
  EXPECT_EQ(state.throttledUntil, kNoTime);
  EXPECT_EQ(state.current, fresh.data);
  // Reads the saved file back, which shows that an accepted success reaches the disk as well as
  // the state.
  EXPECT_EQ(restore(incidentCache(kRegion)), encodeIncidents(fresh.data));
}

TEST(IncidentRefresh, AnotherRegionResetsAndDropsTheRunningDownload) {
  testing::tempDir appData;
  testing::scopedEnv env("AppData", appData.path().string());
  incidentState state = readyState();
  auto job = beginIncidentRefresh(state, kRegion, kNow, true, false);
  ASSERT_TRUE(job);

  reloadIncidents(state, "lvivska-oblast");
  EXPECT_TRUE(job->cancel.cancelled());
  EXPECT_FALSE(state.fetching);
  EXPECT_EQ(state.current.Region, "lvivska-oblast");
  // The temporary folder holds no cache for this region, so the reload leaves it without a check
  // time.
  EXPECT_TRUE(isZero(state.current.Checked));
  incidentResult late;
  late.ticket = job->ticket;
  late.data = checkedAt(kNow);
  EXPECT_FALSE(acceptIncidents(state, late));
  EXPECT_EQ(state.current.Region, "lvivska-oblast");

  // A refresh for a region other than the one shown reloads first.
  auto other = beginIncidentRefresh(state, kRegion, kNow, true, false);
  ASSERT_TRUE(other);
  EXPECT_EQ(state.current.Region, kRegion);
}

TEST(IncidentsView, EmptyCardTitle) {
  incidentData none;
  none.Region = kRegion;
  const incidentData fresh = checkedAt(kNow - 10min);
  const incidentData old = checkedAt(kNow - 31min);
  struct row {
    const incidentData& data;
    bool fetching, failed;
    const char* title;
  };
  // A failure outranks a running download, as the fifth row shows. Data checked 31 minutes ago no
  // longer supports saying that there are no reports, while data from 10 minutes ago does.
  const row rows[] = {
      {none, false, false, "No reports loaded"},
      {none, true, false, "Loading reports…"},
      {none, false, true, "Reports could not be verified"},
      {fresh, false, false, "No recent regional reports"},
      {fresh, true, true, "Reports could not be verified"},
      {old, false, false, "Reports could not be verified"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(emptyIncidentsTitle(r.data, r.fetching, r.failed, kNow, 2), r.title);
  }
  EXPECT_EQ(emptyIncidentsTitle(none, true, false, kNow, 0), "Загружаю сводку…");
}

// The notice's age and the age of the data count separately: an emergency from 17 hours ago raises
// the alarm and one from 19 hours ago does not, and even the recent one is silent when the data
// was checked 31 minutes ago.
TEST(IncidentsView, OnlyCurrentEmergenciesRaiseTheAlarm) {
  incidentData data = checkedAt(kNow - 5min);
  const incidentNotice recent = notice(true, kNow - 17h, "https://t.example/Ukrenergo/1");
  const incidentNotice older = notice(true, kNow - 19h, "https://t.example/Ukrenergo/2");
  const incidentNotice post = notice(false, kNow - 1h, "https://t.example/dtek/3");
  EXPECT_TRUE(noticeAlarm(data, recent, false, kNow));
  EXPECT_FALSE(noticeAlarm(data, older, false, kNow));
  EXPECT_FALSE(noticeAlarm(data, post, false, kNow));
  EXPECT_FALSE(noticeAlarm(data, recent, true, kNow)) << "the last download failed";
  EXPECT_FALSE(noticeAlarm(checkedAt(kNow - 31min), recent, false, kNow)) << "cached";
  // Shown in Kyiv time, two hours ahead of UTC on this winter date, so 12:05 becomes 14:05.
  EXPECT_EQ(incidentTime(utc(2026, 3, 1, 12, 5)), "01.03 14:05");
  // In language 2 the emergency source is written in Latin letters and gets a suffix; the ordinary
  // post keeps its source name unchanged.
  EXPECT_EQ(noticeLabel(recent, 2), "Ukrenergo · emergency report");
  EXPECT_EQ(noticeLabel(post, 2), "ДТЕК");
}

}  // namespace
}  // namespace kestro
