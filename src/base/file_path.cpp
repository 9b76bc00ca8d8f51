#include "file_path.hpp"

namespace kestro {

namespace {

// Where the root of `text` ends: after "/" natively; after "C:\", "C:",
// "\\server\share\" or a leading separator on Windows.
std::size_t rootLength(const filePath::string_type& text) {
#ifdef _WIN32
  if (text.size() >= 2 && text[1] == L':') {
    return text.size() >= 3 && pathSeparator(text[2]) ? 3 : 2;
  }
  if (text.size() >= 2 && pathSeparator(text[0]) && pathSeparator(text[1])) {
    // A share: the server and the share's name belong to the root.
    std::size_t at = 2;
    for (int part = 0; part < 2 && at < text.size(); ++part) {
      while (at < text.size() && !pathSeparator(text[at])) ++at;
      if (at < text.size()) ++at;
    }
    return at;
  }
#endif
  return !text.empty() && pathSeparator(text[0]) ? 1 : 0;
}

}  // namespace

filePath filePath::parent_path() const {
  const std::size_t root = rootLength(text_);
  std::size_t end = text_.size();
  while (end > root && !pathSeparator(text_[end - 1])) --end;
  if (end <= root) return end == text_.size() ? filePath() : filePath(text_.substr(0, root));
  while (end > root && pathSeparator(text_[end - 1])) --end;
  return filePath(text_.substr(0, end));
}

filePath filePath::filename() const {
  std::size_t start = text_.size();
  while (start > 0 && !pathSeparator(text_[start - 1])) --start;
#ifdef _WIN32
  if (start == 0 && text_.size() >= 2 && text_[1] == L':') start = 2;
#endif
  return filePath(text_.substr(start));
}

filePath& filePath::operator/=(const filePath& name) {
  if (!text_.empty() && !pathSeparator(text_.back()) && !name.text_.empty()) {
    text_ += kSeparator;
  }
  text_ += name.text_;
  return *this;
}

}  // namespace kestro
