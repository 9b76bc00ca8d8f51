/*
 * Runs or joins a local HTTPS server for tests and steers it over libcurl. The public constructor
 * goes straight to start(), while onPort() first takes a lock file for the port, then adopts a
 * server that already answers or starts one. Failures these steps detect are kept in problem_, so
 * problem() has to be checked before port() or url() is used. The destructor reads pid_ to know
 * whether there is a child to stop and lock_ to know whether there is a lock to release.
 */
#include "standin_fixture.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace kestro::testing {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Both come from the build (tests/CMakeLists.txt).
const fs::path kSourceDir = KESTRO_SOURCE_DIR;
const fs::path kStandinExe = KESTRO_STANDIN_EXE;

// Shared with the Windows tests, scripts/standin and the demo.
fs::path tlsDir() {
  return kSourceDir / "build/standin-tls";
}

struct easyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct reply {
  // Starts as a failure, so a reply returned before any transfer ran can't pass for a good one.
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  std::string body;
};

// One plain request to the stand-in, outside the client under test.
reply call(const std::string& url, const char* method, const std::string* body,
           std::chrono::milliseconds timeout = 10s) {
  reply out;
  std::unique_ptr<CURL, easyDeleter> curl(curl_easy_init());
  if (!curl) return out;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method);
  // libcurl keeps only the pointer, so the body must outlive the transfer. This option alone would
  // imply POST; CURLOPT_CUSTOMREQUEST sets the method actually sent.
  if (body) curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body->c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  // The unary plus turns the lambda into a plain function pointer, which a variadic call such as
  // curl_easy_setopt needs. Returning less than the size received would abort the transfer.
  curl_easy_setopt(
      curl.get(), CURLOPT_WRITEFUNCTION,
      +[](char* data, std::size_t size, std::size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
      });
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &out.body);
  out.code = curl_easy_perform(curl.get());
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &out.status);
  return out;
}

// Certificate checks stay at libcurl's defaults, so a server with an untrusted certificate counts
// as not answering, as does one that takes over 3 seconds.
bool answers(int port) {
  const auto r =
      call("https://localhost:" + std::to_string(port) + "/_standin/headers", "GET", nullptr, 3s);
  return r.code == CURLE_OK && r.status == 200;
}

::testing::AssertionResult expectNoContent(const reply& r, std::string_view what) {
  if (r.code != CURLE_OK) {
    return ::testing::AssertionFailure() << what << ": " << curl_easy_strerror(r.code);
  }
  if (r.status != 204) {
    return ::testing::AssertionFailure() << what << ": HTTP " << r.status << " " << r.body;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

standinProcess::standinProcess(const std::string& certificate, int port) {
  start(certificate, port);
}

std::unique_ptr<standinProcess> standinProcess::onPort(int port) {
  std::unique_ptr<standinProcess> out(new standinProcess());
  // The port is the machine's: test programs of every run queue here, with
  // scripts/standin, so that none stops a stand-in another is using or
  // starts a second one beside it.
  const char* tmp = std::getenv("TMPDIR");
  const fs::path lock =
      fs::path(tmp && *tmp ? tmp : "/tmp") / ("kestro-standin-" + std::to_string(port) + ".lock");
  out->lock_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (out->lock_ < 0 || flock(out->lock_, LOCK_EX) != 0) {
    out->problem_ = "cannot lock " + lock.string();
    return out;
  }
  // Asked only once the lock is held, so no other holder can be starting or stopping a server
  // meanwhile. pid_ stays -1 for an adopted server, and the destructor leaves it running.
  if (answers(port)) {
    out->port_ = port;
    return out;
  }
  out->start("server", port);
  return out;
}

void standinProcess::start(const std::string& certificate, int port) {
  const fs::path makeCa = kSourceDir / "tools/standin/make-test-ca";
  const std::string quiet = " >/dev/null";
  // The certificate files named below are expected in tlsDir() once this command has succeeded.
  if (std::system(("'" + makeCa.string() + "' '" + tlsDir().string() + "'" + quiet).c_str()) != 0) {
    problem_ = "make-test-ca failed";
    return;
  }
  const fs::path portFile = dir_.path() / "port";
  std::vector<std::string> args{kStandinExe.string(),
                                "--port",
                                std::to_string(port),
                                "--port-file",
                                portFile.string(),
                                "--cert",
                                (tlsDir() / (certificate + ".crt")).string(),
                                "--key",
                                (tlsDir() / (certificate + ".key")).string()};
  std::vector<char*> argv;
  // The pointers refer to the strings inside args, so args must not change from here until execv.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Its "listening on" line and complaints go to files, not into the test's output.
  const std::string output = (dir_.path() / "stdout").string();
  // Both names are built before fork because allocating memory in the child is not
  // async-signal-safe.
  const std::string errors = (dir_.path() / "stderr").string();
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls here. The stand-in ends with this test
    // program even when it crashes, so that no stale one keeps the port.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stdio buffers copied from the test program. The parent
    // notices the early end in its polling loop.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid_ < 0) {
    pid_ = -1;
    problem_ = "cannot start " + kStandinExe.string();
    return;
  }
  for (auto waited = 0ms; waited < 20s; waited += 20ms) {
    if (fs::exists(portFile)) {
      port_ = std::stoi(readFile(portFile));
      return;
    }
    int status = 0;
    // WNOHANG gives 0 while the child still runs. Once it has been reaped its pid may be reused,
    // so pid_ is reset to keep the destructor from signalling a stranger.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = "kestro-standin exited at start: " + readFile(errors);
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  // pid_ is kept here, so the destructor still stops the child that was too slow.
  problem_ = "kestro-standin did not report its port";
}

// The child is stopped and waited for before the lock is closed. In the other order, the next
// holder could find the dying server still answering and adopt it.
standinProcess::~standinProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (lock_ >= 0) close(lock_);
}

std::string standinProcess::url(std::string_view path) const {
  return "https://localhost:" + std::to_string(port_) + std::string(path);
}

::testing::AssertionResult standinProcess::setScenario(const std::string& json) const {
  return expectNoContent(call(url("/_standin/scenario"), "POST", &json), json);
}

::testing::AssertionResult standinProcess::clearScenario(std::string_view path) const {
  std::unique_ptr<CURL, easyDeleter> curl(curl_easy_init());
  // Escaping keeps the path a single query value: "/a&b" is sent as "%2Fa%26b" instead of being
  // split at the ampersand.
  char* escaped = curl_easy_escape(curl.get(), path.data(), static_cast<int>(path.size()));
  const std::string query = escaped ? escaped : "";
  curl_free(escaped);
  return expectNoContent(call(url("/_standin/scenario?path=" + query), "DELETE", nullptr),
                         "clear " + std::string(path));
}

::testing::AssertionResult standinProcess::setRelease(const std::string& json,
                                                      std::string* feed) const {
  // Success here is a 200 whose body is the feed, so expectNoContent() doesn't fit. On failure
  // `feed` is left untouched.
  const reply r = call(url("/_standin/release"), "POST", &json);
  if (r.code != CURLE_OK || r.status != 200) {
    return ::testing::AssertionFailure()
           << json << ": " << curl_easy_strerror(r.code) << " HTTP " << r.status << " " << r.body;
  }
  if (feed) *feed = r.body;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult standinProcess::clearRelease() const {
  return expectNoContent(call(url("/_standin/release"), "DELETE", nullptr), "clear the release");
}

// "localhost:8443" gives 8443. With no colon, another host name or no digits after the colon the
// result is 0, which standinTest::SetUp treats as a host it can't serve.
int localPort(std::string_view host) {
  int port = 0;
  const auto colon = host.rfind(':');
  if (colon == std::string_view::npos || host.substr(0, colon) != "localhost") return 0;
  std::from_chars(host.data() + colon + 1, host.data() + host.size(), port);
  return port;
}

}  // namespace kestro::testing
