// kestrotool prefs: the preferences record the program would start with,
// given a settings file and, optionally, a legacy group file.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "command.hpp"
#include "settings.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage = "SETTINGS_FILE [LEGACY_FILE]";

// A missing file reads as empty, as the program treats it.
std::expected<std::string, error> readInput(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::string();
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return fail("cannot read " + path);
  return bytes;
}

const command prefsCommand{"prefs", kUsage,
                           [](args arguments) -> std::expected<std::string, error> {
                             if (arguments.empty() || arguments.size() > 2) {
                               return fail("usage: kestrotool prefs " + std::string(kUsage));
                             }
                             auto settings = readInput(arguments[0]);
                             if (!settings) return std::unexpected(settings.error());
                             std::string legacy;
                             if (arguments.size() == 2) {
                               auto legacyText = readInput(arguments[1]);
                               if (!legacyText) return std::unexpected(legacyText.error());
                               legacy = *legacyText;
                             }
                             return encodePrefs(readPrefs(*settings, legacy));
                           }};

}  // namespace
}  // namespace kestro::tool
