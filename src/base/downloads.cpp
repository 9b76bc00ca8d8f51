#include "downloads.hpp"

namespace kestro {

cancelHandle downloadTicket::begin() {
  ++ticket_;
  cancel_.emplace();
  return *cancel_;
}

bool downloadTicket::finish(std::uint64_t ticket) {
  if (!cancel_ || ticket != ticket_) return false;
  // The task has ended; cancelling now only lets go of what its transfer held.
  cancel_->cancel();
  cancel_.reset();
  return true;
}

void downloadTicket::abandon() {
  if (cancel_) cancel_->cancel();
  cancel_.reset();
  ++ticket_;
}

bool downloadHub::deliver(unsigned message) {
  for (detail::channelBase* channel : channels_) {
    if (static_cast<unsigned>(channel->message_) != message) continue;
    channel->deliverOne();
    return true;
  }
  return false;
}

void downloadHub::stop() {
  for (detail::channelBase* channel : channels_) channel->stop();
}

}  // namespace kestro
