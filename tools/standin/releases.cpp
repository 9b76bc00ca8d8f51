/*
 * Keeps at most one test release in memory and answers feed and package requests from it.
 * control() checks the posted order, reads and if asked stamps the image, has it signed and stores
 * the result in release_. serve() builds the feed anew for each request, so its URL follows the
 * Host of whoever asks. Both hold lock_ while they touch release_, and feed() takes no lock itself
 * because both call it with lock_ held.
 */
#include "releases.hpp"

#include <sodium.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "../kestrotool/signing.hpp"
#include "build_config.hpp"
#include "online_update.hpp"
#include "sodium_ready.hpp"
#include "update.hpp"

namespace kestro::standin {

namespace {

using json = nlohmann::ordered_json;

constexpr std::string_view kFeedPath = "/updates/windows.json";
constexpr std::string_view kMarkerPrefix = "KESTROTRAY-RELEASE:";
constexpr std::size_t kLargestImage = kPackageLimit - 20 - 64;
// The fields a test may set for the feed, over the true ones.
constexpr std::string_view kFeedFields[] = {"size", "sha256", "url", "notes"};

// feed() names this path and serve() compares against it, so both must pass the feed's version,
// not the package header's. With "version" 3.2.0 and "packageVersion" 3.3.0 the path ends in
// KestroTray-3.2.0.kestroupdate.
std::string packagePath(std::string_view version) {
  return "/downloads/KestroTray-" + std::string(version) + ".kestroupdate";
}

siteAnswer refusal(std::string text) {
  return {400, "text/plain; charset=utf-8", std::move(text) + "\n"};
}

std::optional<std::string> readImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Rewrites every release marker whose version text is as long as `version`;
// false when there was none.
bool stamp(std::string& image, std::string_view version) {
  bool stamped = false;
  // For version 3.2.0 the marker KESTROTRAY-RELEASE:3.1.0: is rewritten, as the ':' stands right
  // after five characters. With 3.10.0 in the marker that position holds a '0', so it is left
  // alone. Equal length keeps every other byte of the image at its offset.
  for (auto at = image.find(kMarkerPrefix); at != std::string::npos;
       at = image.find(kMarkerPrefix, at + 1)) {
    const auto start = at + kMarkerPrefix.size();
    // The strict bound keeps the read of the closing ':' inside the image when a marker prefix
    // lies near its end.
    if (start + version.size() < image.size() && image[start + version.size()] == ':') {
      const std::string_view old(image.data() + start, version.size());
      if (old.find_first_not_of("0123456789.") == std::string_view::npos) {
        image.replace(start, version.size(), version);
        stamped = true;
      }
    }
  }
  return stamped;
}

// A fresh key pair on each call, so a package signed with it does not verify against the release
// key.
std::optional<tool::signingKey> throwAwayKey() {
  if (!sodiumReady()) return std::nullopt;
  tool::signingKey key;
  crypto_sign_keypair(key.publicKey.data(), key.secret.data());
  return key;
}

}  // namespace

releaseSite::releaseSite(std::string signingKeyFile) : signingKeyFile_(std::move(signingKeyFile)) {}

std::string releaseSite::feed(const std::optional<release>& current, std::string_view host) const {
  const std::string version = current ? current->version : std::string(build::version);
  const std::string package = current ? current->package : std::string();
  if (host.empty()) host = "localhost";
  json out;
  out["schema"] = 1;
  out["version"] = version;
  out["url"] = "https://" + std::string(host) + packagePath(version);
  // No package is served for the running version; its entry only has to read well.
  out["size"] = current ? package.size() : static_cast<std::size_t>(kSmallestReleasePackage);
  out["sha256"] = sha256Sum(package);
  out["notes"] = current ? "Kestro Tray " + version : "";
  // Overrides go in last: a key the feed already has keeps its place and gets the new value, any
  // other is appended. They change only the feed text, so an overridden "url" does not move the
  // package that serve() offers.
  if (current) {
    const json overrides = json::parse(current->feedOverrides);
    for (const auto& [key, value] : overrides.items()) out[key] = value;
  }
  return out.dump();
}

// The answer holds its own copy of the package, made under the lock, so a release replaced or
// deleted meanwhile cannot change a body already being sent.
std::optional<siteAnswer> releaseSite::serve(const std::string& path, std::string_view host) const {
  std::lock_guard hold(lock_);
  if (path == kFeedPath) return siteAnswer{200, "application/json", feed(release_, host)};
  if (release_ && path == packagePath(release_->version)) {
    return siteAnswer{200, "application/octet-stream", release_->package};
  }
  return std::nullopt;
}

void releaseSite::control(const httplib::Request& request, httplib::Response& response) {
  const auto answer = [&response](const siteAnswer& a) {
    response.status = a.status;
    response.set_content(a.body, a.type);
  };
  if (request.method == "DELETE") {
    std::lock_guard hold(lock_);
    release_.reset();
    response.status = 204;
    return;
  }

  // With exceptions off, malformed JSON gives a discarded value, which is not an object and so is
  // refused below.
  const json order = json::parse(request.body, nullptr, false);
  if (!order.is_object()) return answer(refusal("the release must be a JSON object"));
  // A field of the wrong type counts as absent: a numeric "version" is refused as missing, and a
  // numeric "packageVersion" falls back to "version".
  const auto text = [&order](const char* key) -> std::optional<std::string> {
    const auto found = order.find(key);
    if (found == order.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto flag = [&order](const char* key) {
    const auto found = order.find(key);
    return found != order.end() && found->is_boolean() && found->get<bool>();
  };
  json overrides = json::object();
  for (const auto& [key, value] : order.items()) {
    if (std::ranges::find(kFeedFields, key) != std::end(kFeedFields)) {
      overrides[key] = value;
    } else if (key == "extra") {
      if (!value.is_object()) return answer(refusal("\"extra\" must be an object"));
      // These share one object with the feed fields, so if "extra" also holds "size", whichever
      // comes later in the request wins.
      for (const auto& [name, more] : value.items()) overrides[name] = more;
    } else if (key != "version" && key != "image" && key != "stamp" && key != "packageVersion" &&
               key != "otherKey") {
      return answer(refusal("unknown field \"" + key + "\""));
    }
  }

  const auto version = text("version");
  const auto imagePath = text("image");
  if (!version || !imagePath) return answer(refusal("\"version\" and \"image\" are required"));
  const versionLabel label = readVersionLabel(text("packageVersion").value_or(*version));
  if (!label.valid) return answer(refusal("no package version: " + *version));
  auto image = readImage(*imagePath);
  if (!image) return answer(refusal("cannot read " + *imagePath));
  if (image->size() > kLargestImage) return answer(refusal(*imagePath + " is too large"));
  // Stamping comes before signing, so the signature and the feed's size and sum are those of the
  // stamped image.
  if (flag("stamp") && !stamp(*image, label.version.text())) {
    return answer(
        refusal(*imagePath + " has no release marker as long as " + label.version.text()));
  }

  std::optional<tool::signingKey> key;
  // Asked first, so that a site without a key file can still serve a package with the other key.
  if (flag("otherKey")) {
    key = throwAwayKey();
  } else if (!signingKeyFile_.empty()) {
    auto read = tool::readSigningKey(signingKeyFile_);
    if (!read) return answer(refusal(read.error().text));
    key = *read;
  }
  if (!key) return answer(refusal("the stand-in has no signing key"));

  // Built before the lock is taken, so that signing does not hold up serve(). Each refusal above
  // returns before release_ is touched and leaves the previous release in place.
  release made{*version,
               tool::signedPackage({label.version.major, label.version.minor, label.version.patch},
                                   *image, *key),
               overrides.dump()};
  // Held through the feed below, so the answer describes this release even when another request
  // posts its own.
  std::lock_guard hold(lock_);
  release_ = std::move(made);
  answer({200, "application/json", feed(release_, request.get_header_value("Host"))});
}

}  // namespace kestro::standin
