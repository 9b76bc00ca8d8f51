#include "files.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>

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

}  // namespace kestro::tool
