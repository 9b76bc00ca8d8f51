/*
 * Checks how filePath splits and joins paths by comparing its native strings with literal expected
 * values. A table drives the splitting cases, with extra rows for drive letters, backslashes and
 * network shares on Windows. The last test builds the same path with std::filesystem and requires
 * equal results, so a change in splitting rules has to keep matching the standard library for
 * ordinary paths.
 */
#include "file_path.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace kestro {
namespace {

// Each case: a path, then what parent_path() and filename() give.
struct partsCase {
  const filePath::value_type* path;
  const filePath::value_type* parent;
  const filePath::value_type* name;
};

#ifdef _WIN32
// Pasting L in front also works on raw literals: P(R"(C:\x)") becomes LR"(C:\x)", which matches
// the wide value_type used here.
#define P(text) L##text
#else
#define P(text) text
#endif

TEST(FilePath, TakesAPathApartAtItsLastSeparator) {
  const partsCase cases[] = {
      {P(""), P(""), P("")},
      {P("name.json"), P(""), P("name.json")},
      {P("/home/user/x.json"), P("/home/user"), P("x.json")},
      {P("/home//user//"), P("/home//user"), P("")},
      {P("/x"), P("/"), P("x")},
#ifdef _WIN32
      {P(R"(C:\Users\Ann\AppData\Roaming\KestroTray)"), P(R"(C:\Users\Ann\AppData\Roaming)"),
       P("KestroTray")},
      {P(R"(C:\x.exe)"), P(R"(C:\)"), P("x.exe")},
      {P("C:/Program Files/Kestro/KestroTray.exe"), P("C:/Program Files/Kestro"),
       P("KestroTray.exe")},
      {P(R"(C:\a/b)"), P(R"(C:\a)"), P("b")},
      {P(R"(\\server\share\x.exe)"), P(R"(\\server\share\)"), P("x.exe")},
      {P("C:x"), P("C:"), P("x")},
#endif
  };
  for (const auto& c : cases) {
    const filePath path(c.path);
    // native() is a string, so this compares characters, not pointers.
    EXPECT_EQ(path.parent_path().native(), c.parent) << testing::PrintToString(c.path);
    EXPECT_EQ(path.filename().native(), c.name) << testing::PrintToString(c.path);
  }
}

TEST(FilePath, JoinsWithOneSeparator) {
  // A one-character, null-terminated string, so that it can be appended to a string_type with +.
  const filePath::value_type sep[] = {filePath::kSeparator, 0};
  const filePath::string_type folder = P("top");
  EXPECT_EQ((filePath(folder) / filePath(P("x"))).native(), folder + sep + P("x"));
  // A folder that already ends in a separator must not get a second one.
  EXPECT_EQ((filePath(folder + sep) / filePath(P("x"))).native(), folder + sep + P("x"));
  EXPECT_EQ((filePath() / filePath(P("x"))).native(), P("x"));
  // Joining an empty name adds no trailing separator.
  EXPECT_EQ((filePath(folder) / filePath()).native(), folder);
  // UTF-8 names, as the settings files and update folders are named.
  EXPECT_EQ(filePath(folder) / "файл.json", filePath(folder) / filePath("файл.json"));
#ifdef _WIN32
  EXPECT_EQ(filePath("Кестро").native(), L"Кестро");
#endif
}

TEST(FilePath, AgreesWithTheStandardLibrary) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(P("base")) / P("folder") / P("name.kestroupdate");
  const filePath ours(path);
  EXPECT_EQ(ours.native(), path.native());
  EXPECT_EQ(ours.parent_path().native(), path.parent_path().native());
  EXPECT_EQ(ours.filename().native(), path.filename().native());
  EXPECT_EQ(filePath(path.parent_path()) / filePath(P("name.kestroupdate")), ours);
}

#undef P

}  // namespace
}  // namespace kestro
