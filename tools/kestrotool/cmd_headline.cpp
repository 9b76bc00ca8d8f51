// kestrotool headline SNAPSHOT_FILE NOW [--lang 0|1|2] [--group G] [--fetching] [--failed]:
// what the widget says about a snapshot at an instant. The group defaults to
// the snapshot's own; --group "" means none is chosen.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "command.hpp"
#include "headline.hpp"

namespace kestro::tool {
namespace {

constexpr std::string_view kUsage =
    "SNAPSHOT_FILE NOW [--lang 0|1|2] [--group G] [--fetching] [--failed]";

// A missing file is the empty snapshot, as the program treats a missing
// cache; a file that exists but cannot be read is an error. Read with stdio:
// a stream would throw from inside the read when the path is a directory.
std::expected<std::string, error> readSnapshotFile(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return std::string();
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

const command headlineCommand{"headline", kUsage, [](args a) -> std::expected<std::string, error> {
                                std::vector<std::string> positional;
                                int lang = 0;
                                std::optional<std::string> group;
                                bool fetching = false;
                                bool failed = false;
                                for (std::size_t i = 0; i < a.size(); ++i) {
                                  const std::string& arg = a[i];
                                  if (arg == "--fetching") {
                                    fetching = true;
                                  } else if (arg == "--failed") {
                                    failed = true;
                                  } else if (arg == "--lang" || arg == "--group") {
                                    if (i + 1 == a.size()) return fail(arg + " needs a value");
                                    const std::string& value = a[++i];
                                    if (arg == "--group") {
                                      group = value;
                                    } else if (value == "0" || value == "1" || value == "2") {
                                      lang = value[0] - '0';
                                    } else {
                                      return fail("--lang must be 0, 1 or 2: " + value);
                                    }
                                  } else if (arg.starts_with("--")) {
                                    return fail("unknown option " + arg);
                                  } else {
                                    positional.push_back(arg);
                                  }
                                }
                                if (positional.size() != 2)
                                  return fail("usage: kestrotool headline " + std::string(kUsage));
                                const auto now = parseRfc3339(positional[1]);
                                if (!now)
                                  return fail("NOW is not an RFC 3339 date-time: " + positional[1]);
                                const auto bytes = readSnapshotFile(positional[0]);
                                if (!bytes) return std::unexpected(bytes.error());
                                const snapshot snap = decodeSnapshot(*bytes);

                                const headlineText h = headline(group ? *group : snap.Queue, snap,
                                                                fetching, failed, lang, now->at);
                                nlohmann::ordered_json out;
                                out["label"] = h.label;
                                out["state"] = h.state;
                                out["title"] = h.title;
                                out["detail"] = h.detail;
                                out["kind"] = h.kind;
                                return out.dump();
                              }};

}  // namespace
}  // namespace kestro::tool
