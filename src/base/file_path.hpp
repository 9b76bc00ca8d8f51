#pragma once
// A file system path in the system's own text: UTF-16 on Windows, bytes
// (UTF-8) elsewhere. It does what the program needs of a path, joining a
// folder and a name and taking a path apart at its last separator, and no
// more: std::filesystem, whose paths convert through the C++ locale
// machinery, stays out of the Windows program, where it would be most of
// the standard library's share of the file.

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace kestro {

class filePath {
 public:
#ifdef _WIN32
  using value_type = wchar_t;
  static constexpr wchar_t kSeparator = L'\\';
#else
  using value_type = char;
  static constexpr char kSeparator = '/';
#endif
  using string_type = std::basic_string<value_type>;

  filePath() = default;
  filePath(string_type text) : text_(std::move(text)) {}
  filePath(const value_type* text) : text_(text) {}
#ifdef _WIN32
  // UTF-8 text, converted (invalid sequences as replacement characters).
  filePath(std::string_view utf8);
  filePath(const char* utf8) : filePath(std::string_view(utf8)) {}
  filePath(const std::string& utf8) : filePath(std::string_view(utf8)) {}
#else
  filePath(std::string_view utf8) : text_(utf8) {}
#endif
  // Any other path type with the same native text, std::filesystem::path
  // among them, for the tests and tools that work with those.
  template <class other>
  requires(!std::same_as<std::remove_cvref_t<other>, filePath> &&
           requires(const other& p) {
             { p.native() } -> std::convertible_to<const string_type&>;
           }) filePath(const other& path)
      : text_(path.native()) {}

  [[nodiscard]] const string_type& native() const {
    return text_;
  }
  [[nodiscard]] const value_type* c_str() const {
    return text_.c_str();
  }
  [[nodiscard]] bool empty() const {
    return text_.empty();
  }

  // Everything before the last separator, without the separators that end
  // it, but a root ("/", "C:\") stays whole; empty for a bare name.
  [[nodiscard]] filePath parent_path() const;
  // What follows the last separator.
  [[nodiscard]] filePath filename() const;

  // `name` appended after one separator; an empty path gives `name` alone.
  filePath& operator/=(const filePath& name);
  friend filePath operator/(filePath folder, const filePath& name) {
    return folder /= name;
  }
  friend bool operator==(const filePath&, const filePath&) = default;

 private:
  string_type text_;
};

// Whether `c` separates the parts of a path ('/' everywhere, '\' on Windows too).
[[nodiscard]] constexpr bool pathSeparator(filePath::value_type c) {
#ifdef _WIN32
  return c == L'/' || c == L'\\';
#else
  return c == '/';
#endif
}

}  // namespace kestro
