#pragma once
// The release site: "/updates/windows.json" and the package it names under
// "/downloads/". Until told otherwise the feed names the running version, so
// there is no newer release. A test (a native one, or a Wine scenario through
// its harness) can post a release of its own, which the site packages and
// signs itself from a program image it is given:
//
//   POST /_standin/release
//   {"version": "3.2.0",           the feed's version, written as the feed writes it
//    "image": "/path/KestroTray.exe",  the program image to package
//    "stamp": true,                rewrite the image's release marker to the
//                                  package version (same length only), so that
//                                  the installed program calls itself that version
//    "packageVersion": "3.3.0",    the version in the package header, when it
//                                  should differ from "version"
//    "otherKey": true,             signed with a throw-away key, not the release key
//    "size": 1234, "sha256": "…", "url": "…", "notes": "…",
//                                  the feed's fields instead of the true ones
//    "extra": {"channel": "beta"}} more keys in the feed
//
// answers 200 with the feed as it will be served; DELETE /_standin/release
// goes back to no newer release. Redirects, statuses such as 304 and content
// encodings come from the path-keyed scenarios, as for every other path.

#include <httplib.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestro::standin {

struct siteAnswer {
  int status = 200;
  std::string type;
  std::string body;
};

class releaseSite {
 public:
  // `signingKeyFile`: the PEM key that signs packages; "" when there is none.
  explicit releaseSite(std::string signingKeyFile);

  // The answer for `path`, with `host` the request's Host header (the feed
  // names packages on the host it was asked from); nullopt for paths that
  // are not the release site's.
  std::optional<siteAnswer> serve(const std::string& path, std::string_view host) const;

  // POST or DELETE of /_standin/release.
  void control(const httplib::Request& request, httplib::Response& response);

 private:
  struct release {
    std::string version;  // as the feed writes it
    std::string package;
    std::string feedOverrides;  // a JSON object of fields that replace or join the true ones
  };
  std::string feed(const std::optional<release>& current, std::string_view host) const;

  std::string signingKeyFile_;
  mutable std::mutex lock_;
  std::optional<release> release_;
};

}  // namespace kestro::standin
