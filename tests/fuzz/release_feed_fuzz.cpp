// libFuzzer target for the release feed reader. Whatever it accepts obeys
// the feed's rules, reads the same when written out again, and is a release
// exactly when its version is newer than the running one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "online_update.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  constexpr updateVersion running{3, 1, 0};

  const auto read = readReleaseFeed(body);
  const auto parsed = parseReleaseFeed(body, running);
  if (read.has_value() != parsed.has_value()) std::abort();
  if (!read) {
    if (read.error().text != "invalid Windows release metadata") std::abort();
    return 0;
  }

  const releaseFeed& feed = read->feed;
  const versionLabel label = readVersionLabel(feed.Version);
  if (!label.valid || label.version != read->version) std::abort();
  if (feed.Schema != 1 || feed.Notes.size() > kReleaseNotesLimit || feed.SHA256.size() != 64 ||
      feed.Size < kSmallestReleasePackage || feed.Size > static_cast<std::int64_t>(kPackageLimit) ||
      feed.URL != releasePackageAddress(feed.Version)) {
    std::abort();
  }

  const bool newer = newerThan(read->version, running);
  if (newer ? !(parsed->feed == feed) || parsed->version != read->version
            : !(parsed->feed == releaseFeed{}) || parsed->version != running) {
    std::abort();
  }

  // Written out with the canonical keys, the feed reads back as it was.
  const nlohmann::json again = {{"schema", feed.Schema}, {"version", feed.Version},
                                {"url", feed.URL},       {"size", feed.Size},
                                {"sha256", feed.SHA256}, {"notes", feed.Notes}};
  const auto reread = readReleaseFeed(again.dump());
  if (!reread || !(reread->feed == feed)) std::abort();
  return 0;
}
