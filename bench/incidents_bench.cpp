// Reading a region page of the largest accepted size, 1,200,000 bytes, whose
// data element holds 380,000 bytes of JSON: the page the stand-in serves,
// grown to those sizes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "incidents.hpp"
#include "region_page.hpp"

namespace {

void parseLargestPage(benchmark::State& state) {
  constexpr std::string_view region = "kyivska-oblast";
  const kestro::instant now = kestro::clockNow();
  const std::string page = kestro::standin::regionPage(
      region, now, {kestro::kIncidentPageLimit, kestro::kIncidentJSONLimit});
  const auto json = kestro::incidentJSON(page);
  if (page.size() != kestro::kIncidentPageLimit || !json ||
      json->size() != kestro::kIncidentJSONLimit) {
    state.SkipWithError("the generated page does not have the sizes asked for");
    return;
  }
  for (auto _ : state) {
    auto data = kestro::parseIncidents(page, region, now);
    if (!data || data->Notices.empty()) {
      state.SkipWithError("the page gave no reports");
      return;
    }
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
}
BENCHMARK(parseLargestPage)->Unit(benchmark::kMillisecond);

}  // namespace
