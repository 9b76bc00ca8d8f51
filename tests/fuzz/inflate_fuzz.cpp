// libFuzzer target for the zlib decompressor that HTTP bodies and the
// rollback package go through. The first byte picks the form, the limit and
// how the rest is cut into pieces; the pieces must decode exactly as the
// whole does, and never past the limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "inflate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestro;
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr compressedForm kForms[] = {compressedForm::gzip, compressedForm::gzipOrZlib,
                                       compressedForm::zlibOrRaw};
  const compressedForm form = kForms[choice % 3];
  const std::size_t keep = (choice / 3 % 2 == 0) ? 64 : 1 << 20;
  const std::size_t piece = 1 + choice / 6;

  inflater whole(form);
  std::string all;
  const inflateState wholeState = whole.feed(input, all, keep);
  if (all.size() > keep) std::abort();

  inflater pieces(form);
  std::string cut;
  inflateState state = inflateState::more;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    state = pieces.feed(input.substr(at, piece), cut, keep);
    if (cut.size() > keep) std::abort();
  }
  if (state != wholeState || cut != all) std::abort();
  if (state == inflateState::ended && pieces.trailing() != whole.trailing()) std::abort();

  const auto read = inflateAll(form, input, keep);
  if (read.has_value() != (wholeState == inflateState::full ||
                           (wholeState == inflateState::ended && whole.trailing() == 0))) {
    std::abort();
  }
  if (read && *read != all) std::abort();
  if (!read && read.error().text.empty()) std::abort();
  return 0;
}
