// Throughput of the calendar parser on a feed of the largest accepted size:
// about 1 MiB, 3,000 events, CR LF line ends, folded descriptions.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "build_config.hpp"
#include "schedule.hpp"
#include "text.hpp"

namespace {

// Gives the feed's UIDs the configured schedule service host with its port removed.
std::string hostName() {
  return std::string(kestro::hostWithoutPort(kestro::build::scheduleServiceHost));
}

// RFC 5545 folding: lines of at most 75 octets, continued after CR LF and a space.
void addFolded(std::string& out, const std::string& line) {
  // Widths count bytes, not characters, so a fold may split a two-byte Cyrillic letter and the
  // reader has to unfold before it decodes text.
  std::size_t pos = 0;
  std::size_t width = 75;
  while (line.size() - pos > width) {
    out.append(line, pos, width).append("\r\n ");
    pos += width;
    // The leading space takes one of the 75 octets, so continuations carry 74: a 160-byte line is
    // cut into 75, 74 and 11.
    width = 74;
  }
  out.append(line, pos).append("\r\n");
}

std::string generatedFeed(int events) {
  const std::string host = hostName();
  // "3.1" fills three of the six places, so half of the events belong to the group the benchmark
  // asks for.
  const char* groups[] = {"3.1", "3.1", "3.2", "4.1", "3.1", "2.2"};
  std::string feed =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Schedule service//Outages//UK\r\n"
      "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nX-WR-TIMEZONE:Europe/Kyiv\r\n";
  char line[256];
  for (int i = 0; i < events; ++i) {
    const char* group = groups[i % 6];
    const bool possible = i % 5 == 0;
    // Days wrap after 28 × 24 = 672 events: event 672 falls on day 1, hour 0 again, like event 0.
    // The running number in the UID still tells them apart.
    const int dayOfMonth = 1 + (i / 24) % 28;
    const int hour = i % 24;
    feed += "BEGIN:VEVENT\r\n";
    std::snprintf(line, sizeof line, "UID:kyivska-oblast-%s-202503%02d-%04d-%s@%s\r\n", group,
                  dayOfMonth, i, possible ? "maybe" : "off", host.c_str());
    feed += line;
    feed += "DTSTAMP:20250228T180000Z\r\n";
    std::snprintf(line, sizeof line, "DTSTART;TZID=Europe/Kyiv:202503%02dT%02d0000\r\n", dayOfMonth,
                  hour);
    feed += line;
    // Ending at half past the starting hour keeps even the 23:00 event within its day.
    std::snprintf(line, sizeof line, "DTEND;TZID=Europe/Kyiv:202503%02dT%02d3000\r\n", dayOfMonth,
                  hour);
    feed += line;
    feed += possible ? "SUMMARY:Можливе відключення\r\n" : "SUMMARY:Без світла\r\n";
    addFolded(feed, std::string("DESCRIPTION:Черга ") + group +
                        ": графік погодинних відключень від обленерго");
    feed += "END:VEVENT\r\n";
  }
  return feed + "END:VCALENDAR\r\n";
}

void BM_ParseCalendar(benchmark::State& state) {
  // Built before the timed loop, so generating the feed is not measured.
  const std::string feed = generatedFeed(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto slots = kestro::parseCalendar(feed, "kyivska-oblast", "3.1");
    if (!slots || slots->empty()) state.SkipWithError("feed not accepted");
    benchmark::DoNotOptimize(slots);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(feed.size()));
  state.counters["feed_bytes"] = static_cast<double>(feed.size());
}
BENCHMARK(BM_ParseCalendar)->Arg(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
