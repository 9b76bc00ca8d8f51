#include "files.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

namespace kestro::tool {

// Read with stdio: a stream would throw from inside the read when the path is
// a directory.
std::expected<std::optional<std::string>, error> readIfPresent(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  if (ec) return fail("cannot read " + path + ": " + ec.message());
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                                &std::fclose);
  if (!file) return fail("cannot open " + path);
  std::string bytes;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  if (std::ferror(file.get())) return fail("cannot read " + path);
  return bytes;
}

std::expected<snapshot, error> readSnapshotFile(const std::string& path) {
  const auto bytes = readIfPresent(path);
  if (!bytes) return std::unexpected(bytes.error());
  return decodeSnapshot(bytes->value_or(""));
}

std::expected<notices, error> readNoticesFile(const std::optional<std::string>& path) {
  if (!path) return notices{};
  const auto bytes = readIfPresent(*path);
  if (!bytes) return std::unexpected(bytes.error());
  if (!*bytes) return notices{};
  auto decoded = decodeNotices(**bytes);
  if (!decoded) return fail("not a JSON object of reminders: " + *path);
  return std::move(*decoded);
}

std::string utcText(instant t) {
  return formatRfc3339(t, std::chrono::seconds::zero(), true, true);
}

}  // namespace kestro::tool
