#include "downloads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace kestro {
namespace {

using namespace std::chrono_literals;

struct testJob {
  std::uint64_t ticket = 0;
  cancelHandle cancel;
  int value = 0;
};

struct testRecord {
  std::uint64_t ticket = 0;
  int value = 0;
  std::optional<error> err;
};

// One kind of download between a test's "window thread" and its tasks: what
// the tasks post lands in a queue that `pump` hands to the hub.
class Downloads : public ::testing::Test {
 protected:
  Downloads() {
    hub_.announceWith([this](downloadMessage message) { (void)posted_.push(message); });
  }

  // The window thread: takes every record of the latest download whose ticket
  // is still current.
  downloadChannel<testRecord>::handler apply() {
    return [this](testRecord r) {
      if (ticket_.finish(r.ticket)) applied_.push_back(r);
    };
  }

  // Begins a download, as a feature's state does, and gives its job.
  testJob job(int value) {
    const cancelHandle cancel = ticket_.begin();
    return testJob{ticket_.ticket(), cancel, value};
  }

  // Delivers what was posted until `done` or ten seconds have passed.
  template <class Done>
  bool pump(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      while (auto message = posted_.tryTake()) {
        EXPECT_TRUE(hub_.deliver(static_cast<unsigned>(*message)));
        ++delivered_;
      }
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }

  boundedQueue<downloadMessage> posted_{16};
  downloadHub hub_;
  downloadChannel<testRecord> channel_{hub_, downloadMessage::incidents, 4};
  downloadTicket ticket_;
  std::vector<testRecord> applied_;
  int delivered_ = 0;
};

TEST_F(Downloads, OnlyTheLatestDownloadsRecordIsTaken) {
  // The first download runs until it is cancelled; a change of place gives
  // it up and a second one begins. Both records arrive, in either order.
  const testJob first = job(1);
  channel_.start(
      first,
      [](const testJob& j) {
        while (!j.cancel.cancelled()) std::this_thread::sleep_for(1ms);
        return testRecord{j.ticket, j.value, error{"cancelled", errorKind::cancelled}};
      },
      apply());
  ticket_.abandon();
  EXPECT_TRUE(first.cancel.cancelled());
  EXPECT_FALSE(ticket_.running());

  const testJob second = job(2);
  channel_.start(
      second,
      [](const testJob& j) {
        return testRecord{j.ticket, j.value, std::nullopt};
      },
      apply());
  ASSERT_TRUE(pump([&] { return delivered_ == 2; }));

  ASSERT_EQ(applied_.size(), 1u);
  EXPECT_EQ(applied_[0].value, 2);
  EXPECT_FALSE(ticket_.running());
  // Once taken, the same ticket does not count twice.
  EXPECT_FALSE(ticket_.finish(second.ticket));
  EXPECT_EQ(channel_.waiting(), 0u);
  // Messages of no download, and a kind with nothing waiting.
  EXPECT_FALSE(hub_.deliver(0x8001));
  EXPECT_TRUE(hub_.deliver(static_cast<unsigned>(downloadMessage::incidents)));
  EXPECT_EQ(applied_.size(), 1u);
}

TEST(DownloadTicket, TheCheckNeedsTheRunningDownloadsTicket) {
  downloadTicket ticket;
  EXPECT_FALSE(ticket.finish(0)) << "nothing runs";
  const cancelHandle cancel = ticket.begin();
  const std::uint64_t current = ticket.ticket();
  EXPECT_FALSE(ticket.finish(current - 1));
  EXPECT_FALSE(ticket.finish(current + 1));
  EXPECT_TRUE(ticket.running()) << "a stale record changes nothing";
  EXPECT_FALSE(cancel.cancelled());
  EXPECT_TRUE(ticket.finish(current));
  EXPECT_FALSE(ticket.running());
  EXPECT_FALSE(ticket.handle().has_value());
  // A new download has a new ticket, also after one was abandoned.
  (void)ticket.begin();
  ticket.abandon();
  EXPECT_GT(ticket.ticket(), current + 1);
}

#if defined(__GLIBC__)
// Makes every thread started meanwhile ask for a stack no machine has.
class impossibleThreads {
 public:
  impossibleThreads() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~impossibleThreads() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  impossibleThreads(const impossibleThreads&) = delete;
  impossibleThreads& operator=(const impossibleThreads&) = delete;

 private:
  pthread_attr_t saved_;
};
#endif

TEST_F(Downloads, ATaskThatCannotStartEndsAsAFailureAtOnce) {
#if defined(__GLIBC__)
  std::atomic<bool> ran{false};
  const testJob refused = job(7);
  {
    const impossibleThreads noThreads;
    channel_.start(
        refused,
        [&](const testJob& j) {
          ran = true;
          return testRecord{j.ticket, j.value, std::nullopt};
        },
        apply());
  }
  // Handed over before start returned, without a message or a queued record.
  ASSERT_EQ(applied_.size(), 1u);
  EXPECT_EQ(applied_[0].ticket, refused.ticket);
  ASSERT_TRUE(applied_[0].err.has_value());
  EXPECT_EQ(applied_[0].err->text, kCannotStart);
  EXPECT_FALSE(ticket_.running());
  EXPECT_FALSE(ran);
  EXPECT_EQ(posted_.size(), 0u);
  EXPECT_EQ(channel_.waiting(), 0u);

  // Threads start again: so do downloads.
  channel_.start(
      job(8),
      [](const testJob& j) {
        return testRecord{j.ticket, j.value, std::nullopt};
      },
      apply());
  ASSERT_TRUE(pump([&] { return applied_.size() == 2; }));
  EXPECT_EQ(applied_[1].value, 8);
#else
  GTEST_SKIP() << "thread creation can only be made to fail with glibc";
#endif
}

TEST_F(Downloads, StopCancelsAndWaitsForTheTasks) {
  std::atomic<bool> ended{false};
  const testJob running = job(1);
  channel_.start(
      running,
      [&](const testJob& j) {
        while (!j.cancel.cancelled()) std::this_thread::sleep_for(1ms);
        ended = true;
        return testRecord{j.ticket, j.value, std::nullopt};
      },
      apply());
  hub_.stop();
  EXPECT_TRUE(running.cancel.cancelled());
  EXPECT_TRUE(ended) << "stop returned before its task ended";
  // Its record found the queue closed: nothing waits and nothing was posted.
  EXPECT_EQ(channel_.waiting(), 0u);
  EXPECT_EQ(posted_.size(), 0u);
  hub_.stop();  // again, as the channel's own end does
}

// The calling thread's name as a debugger reads it; nullopt where the system
// cannot tell.
std::optional<std::string> threadName() {
#ifdef _WIN32
  // Bound by hand: the test asks for it where the program only names.
  using getDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto get = reinterpret_cast<getDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR text = nullptr;
  if (!get || FAILED(get(GetCurrentThread(), &text))) return std::nullopt;
  std::string name;
  for (const wchar_t* c = text; *c; ++c) name += static_cast<char>(*c);  // the names are ASCII
  LocalFree(text);
  return name;
#else
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return std::nullopt;
  return std::string(name);
#endif
}

struct nameRecord {
  std::uint64_t ticket = 0;
  std::optional<std::string> name;
  std::optional<error> err;
};

TEST(DownloadThreads, EachKindsTasksCarryItsName) {
  const struct {
    downloadMessage kind;
    std::string_view name;
  } kinds[] = {
      {downloadMessage::schedule, "Kestro calendar download"},
      {downloadMessage::incidents, "Kestro region page download"},
      {downloadMessage::online, "Kestro release download"},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    downloadHub hub;
    downloadChannel<nameRecord> channel(hub, k.kind, 1);
    downloadTicket ticket;
    std::optional<nameRecord> got;
    const cancelHandle cancel = ticket.begin();
    channel.start(
        testJob{ticket.ticket(), cancel, 0},
        [](const testJob& j) {
          return nameRecord{j.ticket, threadName(), std::nullopt};
        },
        [&](nameRecord r) { got = std::move(r); });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!got && std::chrono::steady_clock::now() < deadline) {
      hub.deliver(static_cast<unsigned>(k.kind));
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(got) << "the task never ended";
    ASSERT_TRUE(got->name) << "the system does not tell a thread's name";
#ifdef _WIN32
    EXPECT_EQ(*got->name, k.name);
#else
    EXPECT_EQ(*got->name, k.name.substr(0, 15)) << "Linux keeps 15 bytes";
#endif
    EXPECT_NE(threadName(), got->name) << "the test's own thread was named";
  }
}

}  // namespace
}  // namespace kestro
