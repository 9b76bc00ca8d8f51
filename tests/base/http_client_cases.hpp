/*
 * Sends requests to a local test server and checks what a client reports: status, headers, decoded
 * body, or the kind of error. The fixture owns one client per test and builds requests from
 * origin(), which the derived fixture supplies; the cases adjust such a request and send it
 * through get(), or call the client directly when they need a cancel handle. The server's
 * behaviour is chosen by the request path, such as a delay, a stall after some bytes or a
 * compressed body. The later cases measure elapsed time or run threads against the same client, so
 * their limits depend on the delays written in those paths.
 */
#pragma once
// The cases every httpClient passes against the stand-in, written once for the
// libcurl and the WinHTTP client. A test file derives its fixture from
// httpClientFixture<its client>, says where its stand-in answers, and
// instantiates httpClientCases with that fixture.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>

#include "http.hpp"

namespace kestro {

// Serves as the fixture's default body limit and as the size that the limit cases probe exactly
// and one byte beyond.
inline constexpr std::size_t kMiB = 1024 * 1024;

// googletest creates a new fixture object for each test, so client_ and any state it keeps are not
// carried from one case to the next. Both virtuals are answered by the derived fixture, and the
// second may be left at its default.
template <typename Client>
class httpClientFixture : public ::testing::Test {
 protected:
  // The stand-in's "https://host:port".
  virtual std::string origin() const = 0;
  // How late past its time limit a timed-out request may end; nullopt: not checked.
  virtual std::optional<std::chrono::milliseconds> timeoutOverrun() const { return std::nullopt; }

  // The path is appended to origin() unchanged, so it must begin with a slash and already be
  // percent-encoded. The 20 second limit is a ceiling for ordinary cases; those about time set
  // their own.
  httpRequest request(std::string_view path) const {
    httpRequest out;
    out.url = origin() + std::string(path);
    out.timeout = std::chrono::seconds(20);
    out.bodyLimit = kMiB;
    return out;
  }
  // Sends with a default cancel argument, for cases that never cancel. Those that do call
  // client_.send themselves.
  std::expected<httpResponse, error> get(const httpRequest& r) { return client_.send(r, {}); }
  std::expected<httpResponse, error> get(std::string_view path) { return get(request(path)); }

  Client client_;
};

// The base depends on a template parameter, so the cases must write this-> to reach get(),
// request() and client_.
template <typename Fixture>
class httpClientCases : public Fixture {};

TYPED_TEST_SUITE_P(httpClientCases);

// Covers both written forms of Retry-After, a number of seconds and an HTTP date. The date is
// percent-encoded in the path and is expected back with plain spaces.
TYPED_TEST_P(httpClientCases, StatusesAndTheirHeadersReachTheCaller) {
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
    const auto response = this->get(c.path);
    // The assertion has to end the case here, since the lines below dereference the response,
    // which holds no value after a failure.
    ASSERT_TRUE(response) << response.error().text << " (is the stand-in running on "
                          << this->origin() << "?)";
    EXPECT_EQ(response->status, c.status);
    // Asked for in lower case here and as "Retry-After" in other cases: the lookup must not depend
    // on the case of the name.
    EXPECT_EQ(response->header("retry-after"), c.retryAfter);
  }
  const auto feed = this->get("/kyiv/3.1/calendar.ics");
  ASSERT_TRUE(feed);
  EXPECT_TRUE(feed->body.starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_EQ(feed->header("Content-Type"), "text/calendar; charset=utf-8");
}

// The server answers with the request headers it received, one per line, so the body shows what
// was really sent. Matching up to the line break proves that the value ends there and nothing was
// added to it.
TYPED_TEST_P(httpClientCases, SendsItsHeadersAndAsksForCompressionOnlyWhenOn) {
  auto r = this->request("/_standin/headers");
  r.headers = {{"User-Agent", "KestroTray/3.1.0 (iCalendar client)"}, {"Accept", "text/calendar"}};
  r.compression = false;
  const auto plain = this->get(r);
  ASSERT_TRUE(plain) << plain.error().text;
  EXPECT_NE(plain->body.find("User-Agent: KestroTray/3.1.0 (iCalendar client)\n"),
            std::string::npos)
      << plain->body;
  EXPECT_NE(plain->body.find("Accept: text/calendar\n"), std::string::npos) << plain->body;
  // Searches for the bare name, so an Accept-Encoding with any value would fail the check.
  EXPECT_EQ(plain->body.find("Accept-Encoding"), std::string::npos) << plain->body;

  r.compression = true;
  const auto compressed = this->get(r);
  ASSERT_TRUE(compressed) << compressed.error().text;
  EXPECT_NE(compressed->body.find("Accept-Encoding: "), std::string::npos) << compressed->body;
}

TYPED_TEST_P(httpClientCases, RedirectsAreFollowedOrReturned) {
  auto r = this->request("/_standin/redirect?to=/kyiv/3.1/calendar.ics");
  const auto followed = this->get(r);
  ASSERT_TRUE(followed) << followed.error().text;
  EXPECT_EQ(followed->status, 200);
  EXPECT_TRUE(followed->body.starts_with("BEGIN:VCALENDAR"));
  EXPECT_EQ(followed->header("Location"), "") << "headers of the final response only";

  // With following off, a redirect is an ordinary response and not an error, and its Location is
  // handed over as sent, still relative.
  r.followRedirects = false;
  const auto returned = this->get(r);
  ASSERT_TRUE(returned) << returned.error().text;
  EXPECT_EQ(returned->status, 302);
  EXPECT_EQ(returned->header("Location"), "/kyiv/3.1/calendar.ics");

  // Leaving https, even for the same host, is refused.
  std::string insecure = this->origin() + "/kyiv/3.1/calendar.ics";
  insecure.replace(0, std::string_view("https").size(), "http");
  const auto downgraded = this->get("/_standin/redirect?to=" + insecure);
  ASSERT_FALSE(downgraded) << "a redirect away from https is refused";
  EXPECT_EQ(downgraded.error().kind, errorKind::plain);
}

// The extra byte lets a caller tell a body that just fits from one that was cut: with a limit of
// 1048576, a body of 1048576 bytes arrives whole, while bodies of 1048577 and 5000000 bytes both
// arrive as 1048577. Reaching the limit is not an error. The compressed rows show that decoded
// bytes are counted, not those on the wire.
TYPED_TEST_P(httpClientCases, BodyLimitKeepsOneByteMoreOfTheDecodedBody) {
  struct {
    const char* path;
    std::size_t received;
  } const cases[] = {
      {"/_standin/bytes/1048576", kMiB},
      {"/_standin/bytes/1048577", kMiB + 1},
      {"/_standin/bytes/5000000", kMiB + 1},
      {"/_standin/fault?bodyBytes=1048576&gzip=true", kMiB},
      {"/_standin/fault?bodyBytes=1048577&gzip=true", kMiB + 1},
      {"/_standin/fault?bodyBytes=1048577&deflate=raw", kMiB + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = this->get(c.path);
    ASSERT_TRUE(response) << response.error().text;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body.size(), c.received);
    EXPECT_TRUE(response->body.starts_with("BEGIN:VCALENDAR\r\n"));
  }
  auto tiny = this->request("/kyiv/3.1/calendar.ics");
  // Zero is a real limit and not "unlimited": one byte more than zero is kept, the "B" of
  // "BEGIN:VCALENDAR".
  tiny.bodyLimit = 0;
  const auto one = this->get(tiny);
  ASSERT_TRUE(one) << one.error().text;
  EXPECT_EQ(one->body, "B");
}

TYPED_TEST_P(httpClientCases, CompressionOnDecodesGzipAndBothFormsOfDeflate) {
  // "deflate" comes from servers both as the standard zlib stream and as the
  // bare deflate data without zlib's header and checksum.
  struct {
    const char* query;
    const char* encoding;
    std::string_view rawStart;  // the raw body's first bytes, when compression is off
  } const cases[] = {
      {"gzip=true", "gzip", "\x1f\x8b"},
      {"deflate=zlib", "deflate", "\x78"},
      {"deflate=raw", "deflate", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    auto r = this->request(std::string("/_standin/fault?path=/kyiv/3.1/calendar.ics&") + c.query);
    const auto decoded = this->get(r);
    ASSERT_TRUE(decoded) << decoded.error().text;
    EXPECT_TRUE(decoded->body.starts_with("BEGIN:VCALENDAR\r\n"));
    // Checking the end as well as the start catches a decoder that stops early or loses its last
    // block.
    EXPECT_TRUE(decoded->body.ends_with("END:VCALENDAR\r\n"));
    EXPECT_EQ(decoded->header("Content-Encoding"), c.encoding);

    // The same request without compression. The server compresses regardless, so the client must
    // hand over the encoded bytes untouched.
    r.compression = false;
    const auto raw = this->get(r);
    ASSERT_TRUE(raw) << raw.error().text;
    EXPECT_TRUE(raw->body.starts_with(c.rawStart));
    EXPECT_FALSE(raw->body.starts_with("BEGIN:")) << "left as sent";
    // The encoded form has to be shorter, which shows that these are the compressed bytes and not
    // the text in some other shape.
    EXPECT_LT(raw->body.size(), decoded->body.size());
  }
}

TYPED_TEST_P(httpClientCases, UnwantedBodyIsLeftUnread) {
  using namespace std::chrono_literals;
  // Refusals whose bodies cannot be read: not gzip despite saying so, or
  // stalling past the time limit. When only the status and headers are
  // wanted they arrive at once; when the body is wanted it fails as before.
  struct {
    const char* path;
    int status;
    const char* retryAfter;
    // How the same response fails once its body is wanted: a decoding failure is plain, a stalled
    // body is a timeout.
    errorKind wantedBodyFails;
  } const cases[] = {
      {"/_standin/fault?status=429&header=Retry-After:%2030&header=Content-Encoding:%20gzip", 429,
       "30", errorKind::plain},
      {"/_standin/fault?status=503&header=Retry-After:%20120&stallAfterBytes=4&stallMs=20000", 503,
       "120", errorKind::timeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = this->request(c.path);
    // Short, so that the stalling row ends in two seconds instead of waiting out the server's 20
    // second stall.
    r.timeout = 2s;
    r.wantBody = [](int status) { return status == 200; };
    const auto start = std::chrono::steady_clock::now();
    const auto refused = this->get(r);
    ASSERT_TRUE(refused) << refused.error().text;
    // Must stay below the 2 second limit set above; otherwise a client that waited for the body
    // until its time ran out could still pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(refused->status, c.status);
    EXPECT_EQ(refused->header("Retry-After"), c.retryAfter);
    EXPECT_EQ(refused->body, "");

    // Only the predicate changes, so the different outcome comes from reading the body and from
    // nothing else.
    r.wantBody = [](int) { return true; };
    const auto failed = this->get(r);
    ASSERT_FALSE(failed) << "status " << failed->status;
    EXPECT_EQ(failed.error().kind, c.wantedBodyFails) << failed.error().text;
  }

  // A wanted answer, also at the end of a followed redirect, keeps its body.
  auto wanted = this->request("/_standin/redirect?to=/kyiv/3.1/calendar.ics");
  // This predicate says no to the redirect's own 302. The redirect must still be followed, and the
  // answer that decides about the body is the final 200.
  wanted.wantBody = [](int status) { return status == 200; };
  const auto feed = this->get(wanted);
  ASSERT_TRUE(feed) << feed.error().text;
  EXPECT_EQ(feed->status, 200);
  EXPECT_TRUE(feed->body.starts_with("BEGIN:VCALENDAR\r\n"));
}

TYPED_TEST_P(httpClientCases, WholeRequestTimeLimit) {
  using namespace std::chrono_literals;
  auto r = this->request("/_standin/delay/2000");
  // Shorter than the server's 2000 ms delay, so the limit is reached before any answer comes.
  r.timeout = 1500ms;
  const auto start = std::chrono::steady_clock::now();
  const auto late = this->get(r);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().kind, errorKind::timeout);
  // The lower bound shows that the request really waited; it sits 100 ms under the limit to leave
  // room for timer rounding.
  EXPECT_GE(elapsed, 1400ms);
  // Checked only where the fixture names a bound. With an overrun of 500 ms, for example, the
  // request would have to end within 2000 ms.
  if (const auto overrun = this->timeoutOverrun()) {
    EXPECT_LT(elapsed, r.timeout + *overrun);
  }
}

TYPED_TEST_P(httpClientCases, CancelFromAnotherThreadStopsAStalledBodyPromptly) {
  using namespace std::chrono_literals;
  // The thread captures a copy of this handle, and cancelling the copy must cancel the request
  // that was given the original, so copies share one state.
  const cancelHandle cancel;
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(500ms);
    cancel.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const auto stalled = this->client_.send(
      this->request("/_standin/fault?bodyBytes=200000&stallAfterBytes=1000&stallMs=20000"), cancel);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // Join before the first fatal assertion: a failed ASSERT returns from the case, and destroying a
  // thread that is still joinable ends the whole program.
  canceller.join();
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().kind, errorKind::cancelled);
  // Far below both the 20 second stall and the 20 second request limit, so only the cancel can
  // have ended the request this early.
  EXPECT_LT(elapsed, 3s);

  // Cancelled before it starts: no request at all.
  const auto again = this->client_.send(this->request("/kyiv/3.1/calendar.ics"), cancel);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, errorKind::cancelled);
}

TYPED_TEST_P(httpClientCases, RequestsGivenUpLeaveTheOthersOnTheClientAlone) {
  using namespace std::chrono_literals;
  using client = std::remove_cvref_t<decltype(this->client_)>;
  // One client serves several download tasks at once. Requests cancelled or
  // timed out at every stage (before sending, during the handshake, waiting
  // for headers, mid-body) must not reach the others' requests, and a client
  // may go while a request it gave up on is still winding down.
  std::thread givingUp([this] {
    {
      // Destroyed at the end of this block, just after its request gave up at 300 ms, while the
      // server may still be in its 1000 ms stall.
      client shortLived;
      auto r = this->request("/_standin/fault?bodyBytes=200000&stallAfterBytes=1000&stallMs=1000");
      r.timeout = 300ms;
      const auto late = shortLived.send(r, {});
      ASSERT_FALSE(late);
      EXPECT_EQ(late.error().kind, errorKind::timeout);
    }
    // The cancel moves 4 ms later each round, from 0 to 92 ms, to fall into different stages of
    // the request. Odd rounds wait for delayed headers and even ones for a stalled body; both last
    // 3 seconds, so no round can finish before its cancel.
    for (int i = 0; i < 24; ++i) {
      SCOPED_TRACE(i);
      const cancelHandle cancel;
      std::thread canceller([cancel, i] {
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 4));
        cancel.cancel();
      });
      const auto given = this->client_.send(
          this->request(i % 2
                            ? "/_standin/delay/3000"
                            : "/_standin/fault?bodyBytes=200000&stallAfterBytes=1000&stallMs=3000"),
          cancel);
      // As above, the thread is joined before an assertion can leave the lambda.
      canceller.join();
      ASSERT_FALSE(given);
      EXPECT_EQ(given.error().kind, errorKind::cancelled);
    }
  });
  for (std::size_t i = 0; i < 24; ++i) {
    // Each round asks for a different size, from 1000 to 95277 bytes, so a body that was mixed up
    // with another request's or cut short shows as a wrong length. All stay below the default
    // limit.
    const std::size_t size = 1000 + i * 4099;
    const auto whole = this->get("/_standin/bytes/" + std::to_string(size));
    ASSERT_TRUE(whole) << whole.error().text;
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body.size(), size);
  }
  givingUp.join();
}

// googletest needs each TYPED_TEST_P named here. A new case must be added to this list as well, or
// it will not be run by the fixtures that instantiate the suite.
REGISTER_TYPED_TEST_SUITE_P(httpClientCases, StatusesAndTheirHeadersReachTheCaller,
                            SendsItsHeadersAndAsksForCompressionOnlyWhenOn,
                            RedirectsAreFollowedOrReturned,
                            BodyLimitKeepsOneByteMoreOfTheDecodedBody,
                            CompressionOnDecodesGzipAndBothFormsOfDeflate, UnwantedBodyIsLeftUnread,
                            WholeRequestTimeLimit, CancelFromAnotherThreadStopsAStalledBodyPromptly,
                            RequestsGivenUpLeaveTheOthersOnTheClientAlone);

}  // namespace kestro
