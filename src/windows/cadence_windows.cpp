#include "cadence_windows.hpp"

#include <windows.h>

#include <chrono>
#include <thread>

#include "http_windows.hpp"
#include "main_windows.hpp"
#include "settings.hpp"

namespace kestro::win {

scheduleState schedule;

namespace {

instant now() {
  return std::chrono::system_clock::now();
}

bool groupKnown() {
  return !currentQueue.empty();
}

}  // namespace

void stopPoll() {
  if (mainWindow) KillTimer(mainWindow, kPollTimer);
}

void setPoll() {
  stopPoll();
  if (!mainWindow) return;
  auto delay = pollDelay(schedule, now(), appPrefs.RefreshMinutes, groupKnown());
  if (delay) SetTimer(mainWindow, kPollTimer, static_cast<UINT>(delay->count()), nullptr);
}

void onPoll() {
  stopPoll();
  switch (kestro::onPoll(schedule, now(), appPrefs.RefreshMinutes, groupKnown())) {
    case onPollAction::none:
      break;
    case onPollAction::rearm:
      setPoll();
      break;
    case onPollAction::refresh:
      refresh();
      break;
  }
}

void refresh() {
  auto job = beginRefresh(schedule, now(), city(appPrefs.City).region, currentQueue);
  if (!job) return;
  stopPoll();
  invalidate();
  // The task owns copies of everything it uses and reaches the window only
  // through the queue and one posted message.
  std::thread([job = std::move(*job), window = mainWindow] {
    winhttpClient client;
    runFetchJob(client, job, scheduleResults());
    PostMessageW(window, kMsgScheduleResult, 0, 0);
  }).detach();
}

void takeScheduleResult() {
  auto taken = scheduleResults().tryTake();
  if (!taken || !acceptResult(schedule, std::move(*taken))) return;
  setPoll();
  invalidate();
}

void reloadSchedule(std::string_view region, std::string_view group) {
  changeLocation(schedule, restoreSnapshot(region, group));
  setPoll();
  invalidate();
}

}  // namespace kestro::win
