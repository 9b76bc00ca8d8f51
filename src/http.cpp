/*
 * Header lookup and the cancelling of requests. A cancelHandle and its hooks work on one state
 * under one lock: onCancel stores an abort function there, the first cancel takes it out and runs
 * it, and a hook that ends earlier clears it.
 */
#include "http.hpp"

#include <algorithm>
#include <cctype>

namespace kestro {

namespace {
bool sameLetters(std::string_view a, std::string_view b) {
  return std::ranges::equal(
      a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}
}  // namespace

// Names compare in any letter case; the first match wins, and a missing header reads as empty
// text.
std::string httpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameLetters(key, name)) return value;
  }
  return {};
}

void cancelHandle::cancel() const {
  std::function<void()> abort;
  {
    std::lock_guard guard(state_->lock);
    if (state_->cancelled) return;
    state_->cancelled = true;
    abort = std::move(state_->abort);
  }
  // Run after the lock is released, so that an abort function may itself ask cancelled() without a
  // deadlock.
  if (abort) abort();
}

bool cancelHandle::cancelled() const {
  std::lock_guard guard(state_->lock);
  return state_->cancelled;
}

cancelHandle::hook cancelHandle::onCancel(std::function<void()> abort) const {
  hook h;
  {
    std::lock_guard guard(state_->lock);
    if (!state_->cancelled) {
      state_->abort = std::move(abort);
      h.state_ = state_;
      return h;
    }
  }
  // The handle was cancelled before the hook was set, so the abort runs at once. The hook stays
  // empty and its destructor does nothing.
  abort();
  return h;
}

cancelHandle::hook::~hook() {
  if (!state_) return;
  std::lock_guard guard(state_->lock);
  state_->abort = nullptr;
}

}  // namespace kestro
