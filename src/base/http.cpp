/*
 * Supports the HTTP clients with header parsing and lookup, the error for a throttled answer, and
 * cancellation. A cancel and its hook meet in one mutex-guarded state with room for a single
 * callback. Either cancel() takes the callback out and runs it, or the hook's destructor clears it
 * first.
 */
#include "http.hpp"

#include "kyiv_zone.hpp"
#include "text.hpp"

namespace kestro {

std::string httpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringAsciiCase(key, name)) return value;
  }
  return {};
}

error throttledError(int status, instant until) {
  // The offset is the one in force at `until` itself, so a clock change before then is already
  // counted.
  const std::string when = formatRfc3339(until, kyivZone().offsetAt(until), false, false);
  return error{"HTTP " + std::to_string(status) + ": retry after " + when, errorKind::throttled,
               until, status};
}

void addHeaderLine(httpHeaders& headers, std::string_view line) {
  if ((line.starts_with(' ') || line.starts_with('\t')) && !headers.empty()) {
    // Obsolete line folding continues the previous header's value.
    const auto more = trimAsciiSpace(line);
    if (!more.empty()) headers.back().second.append(" ").append(more);
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    headers.emplace_back(trimAsciiSpace(line.substr(0, colon)),
                         trimAsciiSpace(line.substr(colon + 1)));
  }
}

void cancelHandle::cancel() const {
  std::function<void()> abort;
  {
    std::lock_guard guard(state_->lock);
    if (state_->cancelled) return;
    state_->cancelled = true;
    abort = std::move(state_->abort);
  }
  // Called with the lock released: std::mutex is not recursive, so a callback that asked
  // cancelled() would otherwise block on itself.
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
      // Only a registered hook gets the state; after an immediate abort it stays empty and its
      // destructor does nothing.
      h.state_ = state_;
      return h;
    }
  }
  abort();
  return h;
}

cancelHandle::hook::~hook() {
  if (!state_) return;
  std::lock_guard guard(state_->lock);
  state_->abort = nullptr;
}

}  // namespace kestro
