/*
 * Formats a version as three numbers joined by dots and passes release checks down a chain:
 * verifyRelease asks for the forward direction, and verifyReleaseDirection adds the running
 * build's version for verifyUpdateDirection. The parser, the loader, verifyUpdateDirection and
 * validUpdateEXE ignore their arguments and give fixed results: a default version, an error, or
 * false.
 */
#include "update.hpp"

#include "build_config.hpp"

namespace kestro {

std::string updateVersion::text() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

updateVersion parseUpdateVersion(std::string_view) {
  return {};
}

std::expected<std::string, error> loadUpdate(const std::filesystem::path&) {
  return fail("выбери файл .kestroupdate");
}

std::expected<verifiedUpdate, error> verifyUpdateDirection(std::string_view, std::string_view,
                                                           bool, updateVersion) {
  return fail("это не пакет обновления Кестро Tray");
}

std::expected<verifiedUpdate, error> verifyReleaseDirection(std::string_view package,
                                                            bool rollback) {
  return verifyUpdateDirection(package, {}, rollback, parseUpdateVersion(build::version));
}

std::expected<verifiedUpdate, error> verifyRelease(std::string_view package) {
  return verifyReleaseDirection(package, false);
}

bool validUpdateEXE(std::string_view) {
  return false;
}

const std::string_view ownReleaseMarker = "KESTROTRAY-RELEASE:3.1.0:";

}  // namespace kestro
