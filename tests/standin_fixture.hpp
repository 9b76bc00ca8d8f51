#pragma once
// The loopback HTTPS stand-in for native tests: a kestro-standin process with
// a certificate of the test authority (build/standin-tls, which the machine
// is expected to trust; tools/standin/trust-test-ca), and its control calls.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "http.hpp"
#include "http_curl.hpp"
#include "test_support.hpp"

namespace kestro::testing {

class standinProcess {
 public:
  // Starts kestro-standin with `certificate` ("server", or the untrusted
  // "other") on `port`, or on a free port of its choice when 0. Any failure
  // is kept in problem().
  explicit standinProcess(const std::string& certificate, int port = 0);
  ~standinProcess();
  standinProcess(const standinProcess&) = delete;
  standinProcess& operator=(const standinProcess&) = delete;

  // The stand-in on a fixed port: the one already answering there (started
  // by scripts/standin or the demo), else a new one of our own. Test programs
  // that ask for the same port take turns: the call waits for the previous
  // holder's object to be destroyed.
  static std::unique_ptr<standinProcess> onPort(int port);

  const std::string& problem() const { return problem_; }
  int port() const { return port_; }
  std::string url(std::string_view path) const;

  // Control calls: the next requests of a path get the scenario's answer
  // (a JSON object with "path", "status", "headers", "body", "bodyBytes",
  // "delayMs", "stallAfterBytes", "stallMs", "redirect", "gzip", "times"),
  // until it is cleared.
  ::testing::AssertionResult setScenario(const std::string& json) const;
  ::testing::AssertionResult clearScenario(std::string_view path) const;
  // The release site's next release (tools/standin/releases.hpp); `feed`, when
  // given, receives the feed it will serve. clearRelease: no newer release.
  ::testing::AssertionResult setRelease(const std::string& json, std::string* feed = nullptr) const;
  ::testing::AssertionResult clearRelease() const;

 private:
  standinProcess() = default;
  void start(const std::string& certificate, int port);

  tempDir dir_;
  pid_t pid_ = -1;  // -1: not ours to stop
  int lock_ = -1;   // held while a fixed port is in use
  int port_ = 0;
  std::string problem_;
};

// The port of a "localhost:PORT" host the native build talks to; 0 for any
// other host.
int localPort(std::string_view host);

// The real client, with the requests it was given and the last body it got.
class recordingClient : public httpClient {
 public:
  std::expected<httpResponse, error> send(const httpRequest& request,
                                          const cancelHandle& cancel) override {
    requests.push_back(request);
    auto response = client_.send(request, cancel);
    if (response) lastBody = response->body;
    return response;
  }
  std::vector<httpRequest> requests;
  std::string lastBody;

 private:
  curlClient client_;
};

// A suite of tests against the stand-in that the native build reaches as
// `host`: one stand-in for the suite (its SetUpTestSuite calls startStandin),
// and every scenario a test sets is cleared after the test.
class standinTest : public ::testing::Test {
 protected:
  static void startStandin(std::string_view host) {
    host_ = host;
    standin_ = standinProcess::onPort(localPort(host));
  }
  static void TearDownTestSuite() { standin_.reset(); }

  void SetUp() override {
    ASSERT_NE(localPort(host_), 0) << "the native build talks to " << host_;
    ASSERT_TRUE(standin_->problem().empty()) << standin_->problem();
  }
  void TearDown() override {
    // A stand-in taken over from elsewhere outlives us: leave no scenario behind.
    for (const auto& path : scenarioPaths_) EXPECT_TRUE(standin_->clearScenario(path));
  }

  // The next requests of `path` get `scenario` (a JSON object without "path").
  void fault(const std::string& path, nlohmann::json scenario) {
    scenario["path"] = path;
    scenarioPaths_.push_back(path);
    ASSERT_TRUE(standin_->setScenario(scenario.dump()));
  }

  static inline std::string_view host_;
  static inline std::unique_ptr<standinProcess> standin_;
  std::vector<std::string> scenarioPaths_;
};

}  // namespace kestro::testing
