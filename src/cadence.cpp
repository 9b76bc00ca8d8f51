/*
 * Decides when the calendar is downloaded and takes one download from its start to its result.
 * nextPoll works out the due moment, pollDelay turns it into a timer length, and onPoll judges
 * what to do once that timer fires. A start marks the shared scheduleState as fetching and gives
 * the job a fresh ticket. acceptResult applies a result only while its ticket is still the current
 * one, so a change of place in between makes an old download harmless to the state.
 */
#include "cadence.hpp"

#include <algorithm>

#include "text.hpp"

namespace kestro {

namespace {

using namespace std::chrono_literals;

// Longest time the timer is armed for. A due moment three hours away therefore takes several
// firings, and onPoll answers rearm until it is reached.
constexpr std::chrono::milliseconds kMaxPollDelay = 1h;

}  // namespace

// With 15 minutes between downloads and a last start at 11:50, a call at 12:00 gives 12:05. A last
// start of 14:00 counts as 12:00 and gives 12:15. Without a last start the download is due at
// once.
instant nextPoll(instant now, instant lastFetchStart, instant throttledUntil, int refreshMinutes,
                 bool groupKnown) {
  if (refreshMinutes <= 0 || !groupKnown) return kNoTime;
  // A start in the future means the clock was set back since: waiting for
  // it would stop the downloads for as long as the clock was off.
  const instant base = isZero(lastFetchStart) ? now
                                              : addClamped(std::min(lastFetchStart, now),
                                                           std::chrono::minutes{refreshMinutes});
  // The server's retry time can only push the download back; one that is already past leaves the
  // base as it is.
  return throttledUntil > base ? throttledUntil : base;
}

// The text begins with a space, so callers append it directly to a number.
std::string shortMinutes(int lang) {
  return std::string(tr({" мин", " хв", " min"}, lang));
}

std::string frequencyLabel(int minutes, int lang) {
  if (minutes == 0) return std::string(tr({"Только вручную", "Лише вручну", "Manual only"}, lang));
  if (minutes == 1) return std::string(tr({"Каждую минуту", "Щохвилини", "Every minute"}, lang));
  return std::string(tr({"Каждые ", "Кожні ", "Every "}, lang)) + std::to_string(minutes) +
         shortMinutes(lang);
}

// Up to three lead times are written out, as in "5 / 15 / 30 min"; four or more show only their
// number.
std::string reminderSettingLabel(const std::vector<int>& leads, int lang) {
  if (leads.empty()) return std::string(tr({"Выключены", "Вимкнені", "Off"}, lang));
  if (leads.size() > 3) {
    return std::to_string(leads.size()) + " " +
           std::string(tr({"интервалов", "інтервалів", "intervals"}, lang));
  }
  std::string out;
  for (const int lead : leads) {
    if (!out.empty()) out += " / ";
    out += std::to_string(lead);
  }
  return out + shortMinutes(lang);
}

std::optional<std::chrono::milliseconds> pollDelay(const scheduleState& state, instant now,
                                                   int refreshMinutes, bool groupKnown) {
  if (state.fetching) return std::nullopt;
  const instant next =
      nextPoll(now, state.lastFetchStart, state.throttledUntil, refreshMinutes, groupKnown);
  if (isZero(next)) return std::nullopt;
  // An overdue download gives a negative delay and less than a millisecond is cut to zero; the
  // clamp turns both into 1 ms, so the timer still fires.
  const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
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
  // A refusal leaves the state untouched, so a running download keeps its ticket and its cancel
  // handle.
  if (group.empty() || state.fetching || now < state.throttledUntil) return std::nullopt;
  state.fetching = true;
  ++state.fetchTicket;
  // Noted at the start and not on success, so a failed download also waits the full interval
  // before the next automatic one.
  state.lastFetchStart = now;
  state.fetchCancel.emplace();
  return fetchJob{*state.fetchCancel, std::string(region), std::string(group), state.fetchTicket};
}

// The ticket goes into the result on failure too, since acceptResult drops a result it cannot
// match.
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

bool startRefresh(scheduleState& state, taskRunner<result>& tasks,
                  std::shared_ptr<httpClient> client, instant now, std::string_view region,
                  std::string_view group, std::function<void()> announce) {
  auto job = beginRefresh(state, now, region, group);
  if (!job) return false;
  const bool started = tasks.start(
      job->cancel,
      [client = std::move(client), job = *job](const cancelHandle&) {
        return runFetchJob(*client, job);
      },
      std::move(announce));
  if (!started) {
    // The download never began: it ends here as a failure, as it would have
    // through the queue.
    result failed;
    // With any other ticket acceptResult would drop the failure and leave `fetching` set, which
    // blocks later downloads.
    failed.ticket = job->ticket;
    failed.err = error{"cannot start the download"};
    (void)acceptResult(state, std::move(failed));
  }
  // True also when the task could not start: the state has changed either way, now showing a
  // failed download. False means only that beginRefresh refused.
  return true;
}

void cancelFetch(scheduleState& state) {
  if (!state.fetchCancel) return;
  state.fetchCancel->cancel();
  state.fetchCancel.reset();
}

bool acceptResult(scheduleState& state, result r) {
  if (r.ticket != state.fetchTicket) return false;
  cancelFetch(state);
  state.fetching = false;
  // A failure keeps the snapshot shown so far. Only a throttled error sets a new retry time, and
  // other errors leave the earlier one standing.
  state.fetchFailed = r.err.has_value();
  if (!r.err) {
    state.currentSnapshot = std::move(r.snap);
    state.throttledUntil = kNoTime;
  } else if (r.err->kind == errorKind::throttled) {
    state.throttledUntil = r.err->until;
  }
  return true;
}

// If download 7 is running, the ticket becomes 8 and the result of 7 is refused when it arrives.
void changeLocation(scheduleState& state, snapshot restored) {
  ++state.fetchTicket;
  cancelFetch(state);
  // Read before the snapshot is moved away on the next line. The interval now counts from the
  // restored data: saved 5 minutes ago with a 15 minute interval, it is renewed in 10.
  state.lastFetchStart = restored.Saved;
  state.currentSnapshot = std::move(restored);
  state.fetchFailed = false;
  state.fetching = false;
}

}  // namespace kestro

// Reminder rules: filled in by the reminders feature.
namespace kestro {
std::expected<std::vector<int>, error> readAlertLeads(std::string_view) {
  return std::vector<int>{};
}
std::vector<int> alertMenuChoices(const std::vector<int>& leads) {
  return leads;
}
std::string warningLabel(int, int) {
  return {};
}
void setAlertLeads(prefs& p, const std::vector<int>& leads) {
  p.AlertLeads = leads;
}
std::optional<std::vector<int>> toggledAlertLeads(const std::vector<int>& leads, int) {
  return leads;
}
std::string alertKey(instant, const snapshot&) {
  return {};
}
std::string perLeadKey(instant, int, const snapshot&) {
  return {};
}
std::optional<noticeStart> dueNotice(instant, const std::vector<int>&, bool, const notices&,
                                     const snapshot&) {
  return std::nullopt;
}
void prune(notices&, instant) {}
void migrateLegacy(notices&, int) {}
std::optional<notices> decodeNotices(std::string_view) {
  return std::nullopt;
}
std::string encodeNotices(const notices&) {
  return "{}";
}
balloonText reminderBalloon(std::string_view, std::string_view, const slot&, instant, int) {
  return {};
}
}  // namespace kestro
