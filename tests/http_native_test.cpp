// The libcurl client against the real stand-in over TLS on loopback.

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "http_curl.hpp"
#include "test_support.hpp"

extern char** environ;

namespace kestro {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t kMiB = 1024 * 1024;

fs::path envPath(const char* name) {
  const char* value = std::getenv(name);
  return value ? fs::path(value) : fs::path();
}

// The build tree: from ctest's environment, else two levels above this test
// program (build/native/tests/kestro_tests).
fs::path binaryDir() {
  if (auto dir = envPath("KESTRO_BINARY_DIR"); !dir.empty()) return dir;
  std::error_code failed;
  return fs::read_symlink("/proc/self/exe", failed).parent_path().parent_path();
}

// One kestro-standin process on a free port, stopped with the object. The
// certificate authority comes from tools/standin/make-test-ca; the machine is
// expected to trust it (tools/standin/trust-test-ca build/standin-tls).
class standinProcess {
 public:
  explicit standinProcess(const std::string& certificate) {
    const fs::path binary = binaryDir() / "tools/standin/kestro-standin";
    // Shared with the Windows tests and the demo: build/standin-tls.
    const fs::path tls = binaryDir().parent_path() / "standin-tls";
    const fs::path makeCa = envPath("KESTRO_SOURCE_DIR") / "tools/standin/make-test-ca";
    if (std::system(("'" + makeCa.string() + "' '" + tls.string() + "'").c_str()) != 0) {
      problem_ = "make-test-ca failed";
      return;
    }
    const fs::path portFile = dir_.path() / "port";
    std::vector<std::string> args{binary.string(),
                                  "--port",
                                  "0",
                                  "--port-file",
                                  portFile.string(),
                                  "--cert",
                                  (tls / (certificate + ".crt")).string(),
                                  "--key",
                                  (tls / (certificate + ".key")).string()};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Its "listening on" line goes to a file, not into the test's output.
    const std::string output = (dir_.path() / "stdout").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      problem_ = "cannot start " + binary.string();
      return;
    }
    for (auto waited = 0ms; waited < 20s; waited += 20ms) {
      if (fs::exists(portFile)) {
        port_ = std::stoi(testing::readFile(portFile));
        return;
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        problem_ = "kestro-standin exited at start";
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
    problem_ = "kestro-standin did not report its port";
  }

  ~standinProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  standinProcess(const standinProcess&) = delete;
  standinProcess& operator=(const standinProcess&) = delete;

  const std::string& problem() const { return problem_; }
  int port() const { return port_; }
  std::string url(std::string_view path) const {
    return "https://localhost:" + std::to_string(port_) + std::string(path);
  }

 private:
  testing::tempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string problem_;
};

class curlClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = std::make_unique<standinProcess>("server"); }
  static void TearDownTestSuite() { standin_.reset(); }
  void SetUp() override { ASSERT_TRUE(standin_->problem().empty()) << standin_->problem(); }

  static httpRequest request(std::string_view path) {
    httpRequest out;
    out.url = standin_->url(path);
    out.timeout = 20s;
    out.bodyLimit = kMiB;
    return out;
  }

  std::expected<httpResponse, error> get(const httpRequest& r) { return client_.send(r, {}); }
  std::expected<httpResponse, error> get(std::string_view path) { return get(request(path)); }

  // Sets a scenario through the control endpoint (the client under test only
  // speaks GET).
  static void postScenario(const std::string& json) {
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    const std::string url = standin_->url("/_standin/scenario");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json.c_str());
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    ASSERT_EQ(code, CURLE_OK) << curl_easy_strerror(code);
    ASSERT_EQ(status, 204) << json;
  }

  static inline std::unique_ptr<standinProcess> standin_;
  curlClient client_;
};

TEST_F(curlClientTest, StatusesAndTheirHeadersReachTheCaller) {
  struct {
    const char* path;
    int status;
    const char* retryAfter;
  } const cases[] = {
      {"/kyiv/3.1/calendar.ics", 200, ""},
      {"/_standin/status/429?retry-after=30", 429, "30"},
      {"/_standin/status/429", 429, ""},
      {"/_standin/status/503?retry-after=Wed,%2021%20Oct%202037%2007:28:00%20GMT", 503,
       "Wed, 21 Oct 2037 07:28:00 GMT"},
      {"/_standin/status/503", 503, ""},
      {"/kyiv/7.1/calendar.ics", 404, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = get(c.path);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->header("retry-after"), c.retryAfter);
  }
  const auto feed = get("/kyiv/3.1/calendar.ics");
  ASSERT_TRUE(feed);
  EXPECT_TRUE(feed->body.starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_EQ(feed->header("Content-Type"), "text/calendar; charset=utf-8");
}

TEST_F(curlClientTest, SendsItsHeadersAndAsksForCompressionOnlyWhenOn) {
  auto r = request("/_standin/headers");
  r.headers = {{"User-Agent", "KestroTray/3.1.0 (iCalendar client)"}, {"Accept", "text/calendar"}};
  r.compression = false;
  const auto plain = get(r);
  ASSERT_TRUE(plain) << plain.error().text;
  EXPECT_NE(plain->body.find("User-Agent: KestroTray/3.1.0 (iCalendar client)\n"),
            std::string::npos);
  EXPECT_NE(plain->body.find("Accept: text/calendar\n"), std::string::npos);
  EXPECT_EQ(plain->body.find("Accept-Encoding"), std::string::npos);

  r.compression = true;
  const auto compressed = get(r);
  ASSERT_TRUE(compressed) << compressed.error().text;
  EXPECT_NE(compressed->body.find("Accept-Encoding: "), std::string::npos);
}

TEST_F(curlClientTest, RedirectsAreFollowedOrReturned) {
  auto r = request("/_standin/redirect?to=/kyiv/3.1/calendar.ics");
  const auto followed = get(r);
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->status, 200);
  EXPECT_TRUE(followed->body.starts_with("BEGIN:VCALENDAR"));
  EXPECT_EQ(followed->header("Location"), "") << "headers of the final response only";

  r.followRedirects = false;
  const auto returned = get(r);
  ASSERT_TRUE(returned) << returned.error().text;
  EXPECT_EQ(returned->status, 302);
  EXPECT_EQ(returned->header("Location"), "/kyiv/3.1/calendar.ics");

  // Leaving https, even for the same host, is refused.
  const std::string insecure =
      "http://localhost:" + std::to_string(standin_->port()) + "/kyiv/3.1/calendar.ics";
  const auto downgraded = get("/_standin/redirect?to=" + insecure);
  ASSERT_FALSE(downgraded);
  EXPECT_EQ(downgraded.error().kind, errorKind::plain);
}

TEST_F(curlClientTest, BodyLimitKeepsOneByteMoreOfTheDecodedBody) {
  struct {
    const char* path;
    std::size_t received;
  } const cases[] = {
      {"/_standin/bytes/1048576", kMiB},
      {"/_standin/bytes/1048577", kMiB + 1},
      {"/_standin/bytes/5000000", kMiB + 1},
      {"/_standin/fault?bodyBytes=1048576&gzip=true", kMiB},
      {"/_standin/fault?bodyBytes=1048577&gzip=true", kMiB + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = get(c.path);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body.size(), c.received);
    EXPECT_TRUE(response->body.starts_with("BEGIN:VCALENDAR\r\n"));
  }
  auto tiny = request("/kyiv/3.1/calendar.ics");
  tiny.bodyLimit = 0;
  const auto one = get(tiny);
  ASSERT_TRUE(one) << one.error().text;
  EXPECT_EQ(one->body, "B");
}

TEST_F(curlClientTest, CompressionOnDecodesGzipAndOffLeavesTheRawBytes) {
  auto r = request("/_standin/fault?path=/kyiv/3.1/calendar.ics&gzip=true");
  const auto decoded = get(r);
  ASSERT_TRUE(decoded) << decoded.error().text;
  EXPECT_TRUE(decoded->body.starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_TRUE(decoded->body.ends_with("END:VCALENDAR\r\n"));
  EXPECT_EQ(decoded->header("Content-Encoding"), "gzip");

  r.compression = false;
  const auto raw = get(r);
  ASSERT_TRUE(raw) << raw.error().text;
  EXPECT_TRUE(raw->body.starts_with("\x1f\x8b")) << "gzip magic expected";
  EXPECT_LT(raw->body.size(), decoded->body.size());
}

TEST_F(curlClientTest, WholeRequestTimeLimit) {
  auto r = request("/_standin/delay/2000");
  r.timeout = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  const auto late = get(r);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, errorKind::timeout);
  EXPECT_GE(elapsed, 1400ms);
}

TEST_F(curlClientTest, CancelFromAnotherThreadStopsAStalledBodyPromptly) {
  const cancelHandle cancel;
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(500ms);
    cancel.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto stalled = client_.send(
      request("/_standin/fault?bodyBytes=200000&stallAfterBytes=1000&stallMs=20000"), cancel);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  canceller.join();
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, errorKind::cancelled);
  EXPECT_LT(elapsed, 3s);

  // Cancelled before it starts: no request at all.
  const auto again = client_.send(request("/kyiv/3.1/calendar.ics"), cancel);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, errorKind::cancelled);
}

TEST_F(curlClientTest, ScenarioAppliesToItsPathForItsNumberOfRequests) {
  postScenario(
      R"({"path": "/kharkivska-oblast/2.2/calendar.ics", "status": 503,
          "headers": {"Retry-After": "30"}, "times": 1})");
  const auto refused = get("/kharkivska-oblast/2.2/calendar.ics");
  ASSERT_TRUE(refused) << refused.error().text;
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->header("Retry-After"), "30");
  const auto other = get("/kharkivska-oblast/2.1/calendar.ics");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  const auto after = get("/kharkivska-oblast/2.2/calendar.ics");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST(curlClientTls, CertificateNotFromATrustedAuthorityIsRefused) {
  const standinProcess untrusted("other");
  ASSERT_TRUE(untrusted.problem().empty()) << untrusted.problem();
  httpRequest r;
  r.url = untrusted.url("/kyiv/3.1/calendar.ics");
  r.timeout = 20s;
  r.bodyLimit = kMiB;
  curlClient client;
  const auto refused = client.send(r, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, errorKind::plain);
  EXPECT_FALSE(refused.error().text.empty());
}

}  // namespace
}  // namespace kestro
