// kestrotool feed FILE: the release feed in FILE as the program reads it
// against the running version: {"version", "url", "size", "sha256" as the
// file writes them, "newer"}; or the program's error text.

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "build_config.hpp"
#include "command.hpp"
#include "online_update.hpp"

namespace kestro::tool {
namespace {
const command feedCommand{
    "feed", "FILE", [](args a) -> std::expected<std::string, error> {
      if (a.size() != 1) return fail("usage: kestrotool feed FILE");
      std::ifstream in(a[0], std::ios::binary);
      if (!in) return fail("cannot open " + a[0]);
      const std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (in.bad()) return fail("cannot read " + a[0]);
      // The program reads a feed that is not newer as "no release"; here it
      // is shown as written.
      const auto found = readReleaseFeed(body);
      if (!found) return std::unexpected(found.error());
      const releaseFeed& feed = found->feed;
      nlohmann::ordered_json out;
      out["version"] = feed.Version;
      out["url"] = feed.URL;
      out["size"] = feed.Size;
      out["sha256"] = feed.SHA256;
      out["newer"] = newerThan(found->version, parseUpdateVersion(build::version));
      return out.dump();
    }};
}  // namespace
}  // namespace kestro::tool
