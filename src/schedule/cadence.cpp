/*
 * Decides when the schedule is downloaded and folds each outcome into scheduleState. nextPoll
 * works out the due time; pollDelay turns it into a timer wait, and onPoll into what to do when
 * the timer fires. beginRefresh opens a download under a new ticket, runFetchJob carries that
 * ticket into the result, and acceptResult applies the result only while the ticket still counts.
 * The fetching flag, set in beginRefresh and cleared in acceptResult or changeLocation, keeps a
 * second download from starting meanwhile.
 */
#include "cadence.hpp"

#include <algorithm>
#include <utility>

#include "text.hpp"

namespace kestro {

namespace {

using namespace std::chrono_literals;

// A three-hour wait is armed as one hour; onPoll then answers rearm until the due time comes.
constexpr std::chrono::milliseconds kMaxPollDelay = 1h;

}  // namespace

instant nextPoll(instant now, instant lastFetchStart, instant throttledUntil, int refreshMinutes,
                 bool groupKnown) {
  if (refreshMinutes <= 0 || !groupKnown) return kNoTime;
  // A start in the future means the clock was set back since: waiting for
  // it would stop the downloads for as long as the clock was off.
  const instant base = isZero(lastFetchStart) ? now
                                              : addClamped(std::min(lastFetchStart, now),
                                                           std::chrono::minutes{refreshMinutes});
  // A start at 10:00 with 15 minutes gives 10:15, but a retry time of 10:40 wins over it. The
  // result may lie in the past when the download is overdue.
  return throttledUntil > base ? throttledUntil : base;
}

std::string shortMinutes(int lang) {
  return std::string(tr({" мин", " хв", " min"}, lang));
}

std::string frequencyLabel(int minutes, int lang) {
  if (minutes == 0) return std::string(tr({"Только вручную", "Лише вручну", "Manual only"}, lang));
  if (minutes == 1) return std::string(tr({"Каждую минуту", "Щохвилини", "Every minute"}, lang));
  return std::string(tr({"Каждые ", "Кожні ", "Every "}, lang)) + std::to_string(minutes) +
         shortMinutes(lang);
}

std::optional<std::chrono::milliseconds> pollDelay(const scheduleState& state, instant now,
                                                   int refreshMinutes, bool groupKnown) {
  if (state.fetching) return std::nullopt;
  const instant next =
      nextPoll(now, state.lastFetchStart, state.throttledUntil, refreshMinutes, groupKnown);
  if (isZero(next)) return std::nullopt;
  const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
  // An overdue download gives a negative wait, which becomes 1 ms, so the timer still fires and
  // onPoll starts the refresh.
  return std::clamp(delay, std::chrono::milliseconds{1}, kMaxPollDelay);
}

onPollAction onPoll(const scheduleState& state, instant now, int refreshMinutes, bool groupKnown) {
  const instant next =
      nextPoll(now, state.lastFetchStart, state.throttledUntil, refreshMinutes, groupKnown);
  if (isZero(next) || state.fetching) return onPollAction::none;
  return now < next ? onPollAction::rearm : onPollAction::refresh;
}

std::optional<fetchJob> beginRefresh(scheduleState& state, instant now, std::string_view region,
                                     std::string_view group) {
  if (group.empty() || state.fetching || now < state.throttledUntil) return std::nullopt;
  state.fetching = true;
  state.lastFetchStart = now;
  // begin comes before ticket, so the job carries the number of the download just begun.
  const cancelHandle cancel = state.download.begin();
  return fetchJob{cancel, std::string(region), std::string(group), state.download.ticket()};
}

result runFetchJob(httpClient& client, const fetchJob& job) {
  auto fetched = fetch(client, job.cancel, job.region, job.group);
  result r{job.ticket, {}, std::nullopt};
  if (fetched) {
    r.snap = std::move(*fetched);
  } else {
    r.err = std::move(fetched.error());
  }
  return r;
}

bool startRefresh(scheduleState& state, downloadChannel<result>& channel,
                  std::shared_ptr<httpClient> client, instant now, std::string_view region,
                  std::string_view group, downloadChannel<result>::handler onResult) {
  auto job = beginRefresh(state, now, region, group);
  if (!job) return false;
  // The lambda shares ownership of the client, which therefore lives as long as the task needs it.
  channel.start(
      std::move(*job),
      [client = std::move(client)](const fetchJob& copy) { return runFetchJob(*client, copy); },
      std::move(onResult));
  return true;
}

bool acceptResult(scheduleState& state, result r) {
  if (!state.download.finish(r.ticket)) return false;
  state.fetching = false;
  // A failure leaves the shown snapshot in place, and only a throttled one sets a new retry time.
  state.fetchFailed = r.err.has_value();
  if (!r.err) {
    state.currentSnapshot = std::move(r.snap);
    state.throttledUntil = kNoTime;
    state.downloaded = true;
  } else if (r.err->kind == errorKind::throttled) {
    state.throttledUntil = r.err->until;
  }
  return true;
}

void changeLocation(scheduleState& state, snapshot restored) {
  state.download.abandon();
  // The save time counts as the last start: with a cache saved 10 minutes ago and a 15-minute
  // cycle, the next download is due in 5.
  state.lastFetchStart = restored.Saved;
  state.currentSnapshot = std::move(restored);
  state.fetchFailed = false;
  state.fetching = false;
  state.downloaded = false;
}

}  // namespace kestro
