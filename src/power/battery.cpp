#include "battery.hpp"

#include <algorithm>
#include <climits>

#include "headline.hpp"
#include "kyiv_zone.hpp"
#include "text.hpp"

namespace kestro {

namespace {

// Longer than any charge: keeps the arithmetic below far from overflow.
constexpr std::int64_t kMaxSecondsLeft = std::int64_t{1} << 40;

constexpr triple kOnBattery{"От батареи", "Від батареї", "On battery"};

// left ≥ end − now, reckoned on whole seconds and their remainders, as two
// instants far apart would overflow a difference in nanoseconds.
bool lastsUntil(std::int64_t left, instant now, instant end) {
  const auto a = splitSeconds(now);
  const auto b = splitSeconds(end);
  const std::int64_t seconds = (b.whole - a.whole).count();
  const std::int64_t rest = (b.rest - a.rest).count();  // within ±1e9
  if (left - seconds >= 2) return true;
  if (left - seconds <= -2) return false;
  return (left - seconds) * 1'000'000'000 >= rest;
}

std::int64_t floorMinuteSeconds(instant t) {
  const auto minute = std::chrono::floor<std::chrono::minutes>(splitSeconds(t).whole);
  return std::chrono::duration_cast<std::chrono::seconds>(minute.time_since_epoch()).count();
}

}  // namespace

std::string withCapital(std::string text) {
  if (text.empty()) return text;
  const auto c0 = static_cast<unsigned char>(text[0]);
  if (c0 >= 'a' && c0 <= 'z') {
    text[0] = static_cast<char>(c0 - 'a' + 'A');
    return text;
  }
  if (text.size() < 2) return text;
  const auto c1 = static_cast<unsigned char>(text[1]);
  // а..п (D0 B0..BF) and р..я (D1 80..8F); і, ї, є (D1 96, 97, 94).
  if (c0 == 0xD0 && c1 >= 0xB0 && c1 <= 0xBF) {
    text[1] = static_cast<char>(c1 - 0x20);
  } else if (c0 == 0xD1 && c1 >= 0x80 && c1 <= 0x8F) {
    text[0] = static_cast<char>(0xD0);
    text[1] = static_cast<char>(c1 + 0x20);
  } else if (c0 == 0xD1 && (c1 == 0x96 || c1 == 0x97 || c1 == 0x94)) {
    text[0] = static_cast<char>(0xD0);
    text[1] = static_cast<char>(c1 - 0x10);
  }
  return text;
}

namespace {

// The end of a slot going on at t (Start ≤ t < End), the latest of them.
std::optional<instant> endOfSlotAt(instant t, const std::vector<slot>& slots) {
  std::optional<instant> end;
  for (const slot& s : slots) {
    if (s.Start <= t && t < s.End && (!end || s.End > *end)) end = s.End;
  }
  return end;
}

}  // namespace

std::optional<instant> scheduledReturn(instant now, const snapshot& snap) {
  std::optional<instant> end = endOfSlotAt(now, snap.Slots);
  if (!end) return std::nullopt;
  // Back-to-back and overlapping slots are one outage. Each step moves the
  // end to a later slot end, so there are at most as many steps as slots.
  for (std::size_t step = 0; step < snap.Slots.size(); ++step) {
    const std::optional<instant> next = endOfSlotAt(*end, snap.Slots);
    if (!next) break;
    end = next;
  }
  return end;
}

batteryView batteryOutlook(instant now, int percent, std::int64_t secondsLeft, bool failed,
                           const notices& sent, const snapshot& snap, int lang) {
  batteryView view;
  const bool trusted = !isZero(snap.Saved) && scheduleTrusted(snap.Saved, failed, now) &&
                       !snap.Region.empty() && !snap.Queue.empty();
  if (trusted) view.end = scheduledReturn(now, snap);
  if (secondsLeft >= 0) view.left = std::min(secondsLeft, kMaxSecondsLeft);
  if (view.end && view.left) view.lasts = lastsUntil(*view.left, now, *view.end);

  view.title = tr(kOnBattery, lang);
  if (percent >= 0 && percent <= 100) {
    view.title += std::string(tr({" · ", " · ", " · "}, lang)) + std::to_string(percent) +
                  std::string(tr({" %", " %", "%"}, lang));
  }

  std::string detail;
  const auto add = [&detail](std::string part) {
    if (!detail.empty()) detail += " · ";
    detail += part;
  };
  if (view.left) {
    const std::int64_t minutes = *view.left / 60;
    add(std::string(tr({"заряда на ", "заряду на ", "battery for "}, lang)) +
        minutesLabel(static_cast<int>(std::min<std::int64_t>(minutes, INT_MAX)), lang));
  }
  if (view.end) {
    const bool short_ = view.lasts == false;
    add(std::string(
            short_ ? tr({"не хватит до ", "не вистачить до ", "not enough until "}, lang)
                   : tr({"свет по графику в ", "світло за графіком о ", "power due at "}, lang)) +
        kyivClockText(*view.end));
  } else if (trusted) {
    add(std::string(tr({"не по графику", "не за графіком", "not in the schedule"}, lang)));
  }
  view.detail = withCapital(std::move(detail));

  if (view.end) {
    view.key = snap.Region + "/" + snap.Queue + "/" +
               std::to_string(floorMinuteSeconds(*view.end)) + "/battery";
    view.warn = view.lasts == false && !sent.contains(*view.key);
  }
  return view;
}

}  // namespace kestro
