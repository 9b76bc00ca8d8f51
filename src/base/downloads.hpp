#pragma once
// Background downloads, one kind at a time: the window thread begins one with
// a ticket, a task runs its job on copies and queues one record, a message
// says so, and the window thread hands the record to the kind's handler,
// whose ticket check drops what a later download or a change made stale.
//
// A kind of download is a job (its inputs, with `ticket` and `cancel`), a
// record (its outcome, with `ticket` and `err`), a job function and a result
// handler; its channel below and a message id here do the rest.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.hpp"
#include "http.hpp"
#include "tasks.hpp"
#include "window_messages.hpp"

namespace kestro {

// The window message that says a record of a kind waits.
enum class downloadMessage : unsigned {
  schedule = messageId(windowMessage::scheduleDownload),    // calendar feeds
  incidents = messageId(windowMessage::incidentsDownload),  // region pages
  online = messageId(windowMessage::onlineDownload),        // the release feed and packages
};

// The name of a kind's task threads.
constexpr std::string_view downloadThreadName(downloadMessage message) {
  switch (message) {
    case downloadMessage::schedule:
      return "Kestro calendar download";
    case downloadMessage::incidents:
      return "Kestro region page download";
    case downloadMessage::online:
      return "Kestro release download";
  }
  return "Kestro download";
}

// The window thread's hold on the latest download of one kind: the ticket
// its record must carry and, while it runs, its task's cancel handle.
class downloadTicket {
 public:
  // Begins a download: a new ticket and cancel handle for its job. Any
  // earlier download's record is stale from now on.
  cancelHandle begin();
  // The ticket check: true when `ticket` is the running download's, which
  // has then ended; false for a stale record, and nothing changed.
  [[nodiscard]] bool finish(std::uint64_t ticket);
  // Cancels the running download, if any, and makes its record stale.
  void abandon();

  bool running() const { return cancel_.has_value(); }
  std::uint64_t ticket() const { return ticket_; }
  // The running download's cancel handle.
  const std::optional<cancelHandle>& handle() const { return cancel_; }

 private:
  std::uint64_t ticket_ = 0;
  std::optional<cancelHandle> cancel_;
};

// The error of a download whose task could not start.
inline constexpr std::string_view kCannotStart = "cannot start the download";

namespace detail {
class channelBase;
}

// The channels of the program and how they announce records. The window
// thread owns it, with the channels, which register themselves when made.
class downloadHub {
 public:
  using poster = std::function<void(downloadMessage)>;

  downloadHub() = default;
  downloadHub(const downloadHub&) = delete;
  downloadHub& operator=(const downloadHub&) = delete;

  // How a task says its record waits; the Windows side posts the message to
  // the widget window. Tasks started before keep the poster they began with.
  void announceWith(poster post) { post_ = std::move(post); }
  // Hands one waiting record of the kind `message` names to its handler. False
  // when `message` is no download's.
  bool deliver(unsigned message);
  // Cancels every running task, closes the queues and waits for the tasks:
  // nothing arrives after. At the program's end.
  void stop();

 private:
  friend class detail::channelBase;
  std::vector<detail::channelBase*> channels_;
  poster post_;
};

namespace detail {
class channelBase {
 public:
  channelBase(const channelBase&) = delete;
  channelBase& operator=(const channelBase&) = delete;

 protected:
  channelBase(downloadHub& hub, downloadMessage message) : hub_(hub), message_(message) {
    hub_.channels_.push_back(this);
  }
  ~channelBase() = default;

  // The announcement of a task begun now.
  std::function<void()> announcement() const {
    return [post = hub_.post_, message = message_] {
      if (post) post(message);
    };
  }

 private:
  friend class kestro::downloadHub;
  virtual void deliverOne() = 0;
  virtual void stop() = 0;

  downloadHub& hub_;
  const downloadMessage message_;
};
}  // namespace detail

// The downloads of one kind: their tasks, their bounded result queue and the
// handler the window thread gives their records to.
template <typename Record>
class downloadChannel final : public detail::channelBase {
 public:
  using handler = std::function<void(Record)>;

  downloadChannel(downloadHub& hub, downloadMessage message, std::size_t capacity)
      : channelBase(hub, message), runner_(capacity, downloadThreadName(message)) {}
  ~downloadChannel() { runner_.stop(); }

  // Runs `work(job)` on a task of its own, on a copy of `job`; its record
  // is queued, announced, and handed to `onResult` by downloadHub::deliver.
  // When no task can start, `onResult` gets at once a record with the job's
  // ticket and the error kCannotStart, as if the download had failed.
  template <typename Job, typename Work>
  void start(Job job, Work work, handler onResult) {
    onResult_ = std::move(onResult);
    const std::uint64_t ticket = job.ticket;
    const cancelHandle cancel = job.cancel;
    const bool started = runner_.start(
        cancel,
        [job = std::move(job), work = std::move(work)](const cancelHandle&) -> Record {
          return work(job);
        },
        announcement());
    if (started) return;
    Record failed{};
    failed.ticket = ticket;
    failed.err = error{std::string(kCannotStart)};
    onResult_(std::move(failed));
  }

  // Records queued and not yet handed over.
  std::size_t waiting() const { return runner_.waiting(); }

 private:
  void deliverOne() override {
    auto taken = runner_.tryTake();
    if (taken && onResult_) onResult_(std::move(*taken));
  }
  void stop() override { runner_.stop(); }

  taskRunner<Record> runner_;
  // The handler of the latest start; earlier downloads' records go to it too,
  // and its ticket check drops them.
  handler onResult_;
};

}  // namespace kestro
