// libFuzzer target for the settings file reader. The input is the settings
// file and, after the first NUL byte, the legacy group file. Whatever it
// reads, the record is one the program could have saved: writing it and
// reading that back gives the same record and the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto cut = input.find('\0');
  const auto settingsBytes = input.substr(0, cut);
  const auto legacyText =
      cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const prefs read = readPrefs(settingsBytes, legacyText);
  if (read.Lang < 0 || read.Lang > 2) std::abort();
  if (!lookup(read.City).found) std::abort();
  if (read.Locations.size() > kMaxLocations) std::abort();
  if (!std::ranges::all_of(read.Locations, [](const locationPreset& place) {
        return validLocation(place.City, place.Queue);
      })) {
    std::abort();
  }
  for (const auto& [key, group] : read.Queues) {
    if (!lookup(key).found || !isQueue(group)) std::abort();
  }

  const std::string saved = encodePrefs(read);
  const prefs again = readPrefs(saved, "");
  if (!(again == read)) std::abort();
  if (encodePrefs(again) != saved) std::abort();
  return 0;
}
