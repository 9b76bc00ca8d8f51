#include "feed.hpp"

#include <array>
#include <chrono>
#include <cstdio>

#include "kyiv_zone.hpp"

namespace kestro::standin {

namespace {

using namespace std::chrono;

constexpr std::size_t kFoldOctets = 75;
constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kEnd = "END:VCALENDAR\r\n";
constexpr std::string_view kEmptyCalendar =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kestro//Stand-in schedule//UK\r\n"
    "X-WR-CALDESC:Kestro stand-in\r\nEND:VCALENDAR\r\n";

constexpr std::string_view kTimeZone =
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Kyiv\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0300\r\nTZNAME:EEST\r\n"
    "DTSTART:19700329T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0200\r\nTZNAME:EET\r\n"
    "DTSTART:19701025T040000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE\r\n";

std::string basicForm(local_seconds t) {
  const auto day = floor<days>(t);
  const year_month_day date{day};
  const hh_mm_ss clock{t - day};
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d%02u%02uT%02d%02d%02d", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text.data();
}

std::string utcForm(instant t) {
  return basicForm(local_seconds{floor<seconds>(t).time_since_epoch()}) + "Z";
}

std::string kyivForm(instant t) {
  return basicForm(floor<seconds>(kyivZone().toLocal(t)));
}

int groupIndex(std::string_view group) {
  return isGroup(group) ? (group[0] - '1') * 2 + (group[2] - '1') : 0;
}

std::string groupName(int index) {
  return std::string{char('1' + index / 2), '.', char('1' + index % 2)};
}

struct event {
  std::string uid;
  std::string summary;
  instant start;
  instant end;
  bool utc = false;  // DTSTART/DTEND in UTC form instead of Kyiv wall-clock time
  std::string description;
};

void writeEvent(std::string& out, const event& e, instant now) {
  out += "BEGIN:VEVENT\r\n";
  out += fold("UID:" + e.uid);
  out += fold("DTSTAMP:" + utcForm(now));
  if (e.utc) {
    out += fold("DTSTART:" + utcForm(e.start));
    out += fold("DTEND:" + utcForm(e.end));
  } else {
    out += fold("DTSTART;TZID=Europe/Kyiv:" + kyivForm(e.start));
    out += fold("DTEND;TZID=Europe/Kyiv:" + kyivForm(e.end));
  }
  out += fold("SUMMARY:" + e.summary);
  if (!e.description.empty()) out += fold("DESCRIPTION:" + e.description);
  out += "TRANSP:OPAQUE\r\nEND:VEVENT\r\n";
}

// Padding of exactly `size` bytes (0 or at least 12) as X- lines of at most
// 75 octets.
std::string padding(std::size_t size) {
  constexpr std::string_view name = "X-PADDING:";
  const std::size_t shortest = name.size() + kCrlf.size();
  std::string out;
  while (size > 0) {
    std::size_t length = std::min(size, kFoldOctets);
    if (size - length > 0 && size - length < shortest) length = size - shortest;
    out.append(name).append(length - shortest, 'x').append(kCrlf);
    size -= length;
  }
  return out;
}

}  // namespace

bool isGroup(std::string_view group) {
  return group.size() == 3 && group[0] >= '1' && group[0] <= '6' && group[1] == '.' &&
         (group[2] == '1' || group[2] == '2');
}

bool isRegionSlug(std::string_view region) {
  if (region.empty() || region.front() == '-' || region.front() == '_') return false;
  for (char c : region) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

std::string fold(std::string_view line) {
  std::string out;
  std::size_t room = kFoldOctets;
  while (line.size() > room) {
    std::size_t cut = room;
    // Back up to the start of a UTF-8 character (continuation bytes are 10xxxxxx).
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line.substr(0, cut)).append(kCrlf).append(" ");
    line.remove_prefix(cut);
    room = kFoldOctets - 1;
  }
  out.append(line).append(kCrlf);
  return out;
}

std::string generateFeed(std::string_view region, std::string_view group, std::string_view host,
                         instant now) {
  const int own = groupIndex(group);
  const int other = (own + 5) % 12;
  int regionShift = 0;
  for (char c : region) regionShift += static_cast<unsigned char>(c);

  const std::string prefix = std::string(region) + "-" + std::string(group) + "-";
  const std::string otherPrefix = std::string(region) + "-" + groupName(other) + "-";
  const std::string domain = "@" + std::string(host);
  const std::string longDefinite = "Без світла: черга " + std::string(group) +
                                   ", стабілізаційне відключення за графіком погодинних відключень";
  const std::string longPossible = "Можливе відключення: черга " + std::string(group) +
                                   ", у разі погіршення ситуації в енергосистемі";

  std::string out =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kestro//Stand-in schedule//UK\r\n"
      "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nX-WR-CALDESC:Kestro stand-in\r\n";
  out += fold("X-WR-CALNAME:Графік погодинних відключень, черга " + std::string(group));
  out += "X-WR-TIMEZONE:Europe/Kyiv\r\n";
  out += kTimeZone;

  const local_days today = floor<days>(kyivZone().toLocal(now));
  const auto at = [](local_days day, int hour) { return kyivZone().fromLocal(day + hours{hour}); };
  for (int offset = -1; offset <= 2; ++offset) {
    const local_days day = today + days{offset};
    const int dayNumber = static_cast<int>(day.time_since_epoch().count());
    // Outages move through the day by group and by date, like a rotating
    // schedule; some cross midnight into the next day.
    const int base = (regionShift + own * 2 + dayNumber * 5) % 24;
    const year_month_day date{day};
    const std::string serial =
        std::to_string(int(date.year()) * 10000 + int(unsigned(date.month())) * 100 +
                       int(unsigned(date.day()))) +
        "0";
    const bool definiteKnown = offset < 2;  // the day after tomorrow is only a forecast
    const bool possibleLate = (dayNumber + own) % 2 != 0;
    const std::array events{
        event{prefix + serial + "1" + (definiteKnown ? "-off" : "-maybe") + domain,
              definiteKnown ? longDefinite : longPossible, at(day, base), at(day, base + 4), false,
              "Графік застосовується у разі команди оператора системи передачі. Час "
              "вказано за Києвом."},
        event{prefix + serial + "2" + (definiteKnown ? "-off" : "-maybe") + domain,
              definiteKnown ? "Без світла" : "Можливе відключення", at(day, base + 12),
              at(day, base + 15), true, ""},
        event{prefix + serial + "3-maybe" + domain,
              possibleLate ? "Можливе відключення" : longPossible,
              at(day, base + (possibleLate ? 9 : 4)), at(day, base + (possibleLate ? 11 : 6)),
              offset % 2 == 0, ""},
        // Skipped by readers: another group's outage and a notice of our own.
        event{otherPrefix + serial + "4-off" + domain, "Без світла", at(day, base + 2),
              at(day, base + 5), false, ""},
        event{prefix + serial + "5-info" + domain, "Світло є", at(day, base + 6), at(day, base + 9),
              true, ""},
    };
    for (const auto& e : events) writeEvent(out, e, now);
  }
  out += kEnd;
  return out;
}

std::optional<std::string> feedOfSize(std::string feed, std::size_t size) {
  if (feed.size() > size || !feed.ends_with(kEnd)) feed = kEmptyCalendar;
  if (feed.size() > size) return std::nullopt;
  std::size_t missing = size - feed.size();
  if (missing == 0) return feed;
  feed.resize(feed.size() - kEnd.size());
  constexpr std::size_t kShortestLine = 12;
  if (missing < kShortestLine) {
    // Too few bytes for a line of their own: lengthen the first short X- line.
    for (std::size_t begin = 0; begin < feed.size();) {
      const std::size_t end = feed.find(kCrlf, begin);
      if (end == std::string::npos) break;
      const bool continued = end + 2 < feed.size() && feed[end + 2] == ' ';
      if (feed.compare(begin, 2, "X-") == 0 && !continued &&
          end - begin + kCrlf.size() + missing <= kFoldOctets) {
        feed.insert(end, missing, 'x');
        return feed + std::string(kEnd);
      }
      begin = end + kCrlf.size();
    }
    return std::nullopt;
  }
  return feed + padding(missing) + std::string(kEnd);
}

}  // namespace kestro::standin
