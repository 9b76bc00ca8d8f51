/*
 * Tests file storage against real temporary folders. In the first group settingsDir finds
 * KestroTray under the AppData variable, persist writes a named file there and restore reads it
 * back, with an empty string standing for any failure. The second group covers the functions
 * beneath paths chosen by the caller, whose results carry an error. The environment belongs to the
 * whole process, so tests of the first group set AppData before they call storage.
 */
#include "storage.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "test_support.hpp"

namespace kestro {
namespace {

namespace fs = std::filesystem;

// Gives relative paths with forward slashes, folders included, so a whole tree is compared at
// once. A dir that does not exist gives an empty set, because ec takes the error of opening it; an
// error while stepping on still throws.
std::set<std::string> namesIn(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
    names.insert(fs::relative(entry.path(), dir).generic_string());
  }
  return names;
}

// The member order matters: appData_ is built from root_, and env_ and folder_ from appData_.
// Destruction runs the other way, so env_ ends before the temporary folder does.
class Storage : public ::testing::Test {
 protected:
  testing::tempDir root_;
  // The folder tree under AppData does not exist yet.
  fs::path appData_ = root_.path() / "Users" / "Roaming";
  testing::scopedEnv env_{"AppData", appData_.string()};
  fs::path folder_ = appData_ / "KestroTray";
};

// restore runs while the tree is still absent, so the check after it can show that reading leaves
// the disk alone. persist then creates the missing parents along with the folder.
TEST_F(Storage, FirstWriteCreatesTheFolderTree) {
  EXPECT_EQ(settingsDir(), folder_);
  EXPECT_EQ(restore("settings-v2.json"), "");
  EXPECT_FALSE(fs::exists(appData_)) << "reading must not create the folder";

  persist("settings-v2.json", "{\"Lang\":2}");
  EXPECT_EQ(testing::readFile(folder_ / "settings-v2.json"), "{\"Lang\":2}");
  EXPECT_EQ(restore("settings-v2.json"), "{\"Lang\":2}");
}

TEST_F(Storage, OverwriteLeavesExactlyTheNewBytes) {
  // The count keeps the bytes after the NUL; without it the string would be just "a". The CR LF
  // pair would show up any newline translation.
  const std::string binary("a\0b\r\n\xff", 6);
  // The longer content goes first, so a write that did not shorten the file would leave x's after
  // the six bytes.
  persist("queue-kyiv-1.1.json", std::string(100000, 'x'));
  persist("queue-kyiv-1.1.json", binary);
  EXPECT_EQ(restore("queue-kyiv-1.1.json"), binary);
  persist("empty.json", "");
  // restore gives an empty string for an empty file and for a missing one, so the file itself has
  // to be looked for.
  EXPECT_TRUE(fs::exists(folder_ / "empty.json"));
  EXPECT_EQ(restore("empty.json"), "");
  EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"queue-kyiv-1.1.json", "empty.json"}))
      << "no temporary file may stay behind";
}

TEST_F(Storage, ReadOnlyFileIsLeftAlone) {
  persist("settings-v2.json", "old");
  // On POSIX, replacing a file by rename needs write access to the folder, not to the file, so
  // clearing these bits would not by itself stop such a replacement.
  fs::permissions(folder_ / "settings-v2.json",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  persist("settings-v2.json", "new");
  EXPECT_EQ(restore("settings-v2.json"), "old");
  EXPECT_EQ(namesIn(folder_), std::set<std::string>{"settings-v2.json"});
}

// The backslash counts as a separator on every platform. The listing starts at root_ rather than
// folder_, so a file that climbed out through ".." would be seen, and it also shows that refused
// names do not create the settings folder.
TEST_F(Storage, OnlyBareNamesAreUsed) {
  for (std::string_view name : {"", ".", "..", "../escape.json", "sub/x.json", "sub\\x.json"}) {
    persist(name, "bytes");
    EXPECT_EQ(restore(name), "") << name;
  }
  EXPECT_TRUE(namesIn(root_.path()).empty());
}

TEST_F(Storage, MissingOrUnreadableFilesGiveNothing) {
  EXPECT_EQ(restore("missing.json"), "");
  fs::create_directories(folder_ / "folder.json");
  EXPECT_EQ(restore("folder.json"), "");
  persist("folder.json", "bytes");  // cannot replace a folder; silently nothing
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.json"));
  EXPECT_EQ(namesIn(folder_), std::set<std::string>{"folder.json"});
}

// An empty variable counts as an unset one. Both spellings are overridden because the lookup
// accepts any letter case, and an APPDATA of the running machine would otherwise be found.
TEST(StorageWithoutAppData, NothingIsStored) {
  testing::tempDir root;
  for (std::optional<std::string> value :
       {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    testing::scopedEnv unset("AppData", value);
    testing::scopedEnv upper("APPDATA", value);
    EXPECT_TRUE(settingsDir().empty());
    persist("settings-v2.json", "bytes");
    EXPECT_EQ(restore("settings-v2.json"), "");
  }
}

TEST(StorageAppDataName, AnyLetterCaseIsFound) {
  testing::tempDir root;
  for (std::string_view variable : {"APPDATA", "appdata"}) {
    // Cleared before the other spelling is set: on Windows both name one variable, and the
    // opposite order would wipe the value.
    testing::scopedEnv unset("AppData", std::nullopt);
    testing::scopedEnv set(std::string(variable), root.path().string());
    EXPECT_EQ(settingsDir(), root.path() / "KestroTray") << variable;
  }
}

// A path below a missing folder is reported as missing, not as an error. Unlike restore,
// readWholeFile tells a failure from an empty file.
TEST(Entries, KindsFoldersAndWholeFiles) {
  testing::tempDir root;
  const fs::path file = root.path() / "file.bin";
  testing::writeFile(file, std::string("a\0b", 3));
  const std::pair<fs::path, entryKind> kinds[] = {
      {file, entryKind::regular},
      {root.path(), entryKind::folder},
      {root.path() / "missing", entryKind::missing},
      {root.path() / "missing" / "deeper", entryKind::missing},
  };
  for (const auto& [path, kind] : kinds) {
    const auto found = entryAt(path);
    ASSERT_TRUE(found) << path << ": " << found.error().text;
    EXPECT_EQ(*found, kind) << path;
  }
#ifndef _WIN32
  fs::create_symlink(file, root.path() / "link");
  EXPECT_EQ(entryAt(root.path() / "link").value(), entryKind::other) << "a link is not followed";
#endif

  EXPECT_EQ(readWholeFile(file).value(), std::string("a\0b", 3));
  EXPECT_FALSE(readWholeFile(root.path()));
  EXPECT_FALSE(readWholeFile(root.path() / "missing"));

  const fs::path tree = root.path() / "a" / "b" / "c";
  ASSERT_TRUE(makeFolders(tree));
  EXPECT_TRUE(fs::is_directory(tree));
  EXPECT_TRUE(makeFolders(tree)) << "a folder that is there already is no error";
  // A regular file cannot serve as a folder, neither inside the path nor at its end. Its bytes are
  // compared afterwards to show that neither attempt touched it.
  const auto blocked = makeFolders(file / "sub");
  ASSERT_FALSE(blocked);
  EXPECT_FALSE(makeFolders(file));
  EXPECT_EQ(testing::readFile(file), std::string("a\0b", 3));
}

// Runs once for each access mode, in folders of their own. The error kind lets a caller tell a
// taken name, exists, from other failures such as a missing parent, plain.
TEST(NewFiles, AreMadeOnlyUnderAFreeName) {
  testing::tempDir root;
  const std::string big(3 << 20, 'b');  // more than one write takes on some systems
  for (const fileAccess access : {fileAccess::inherited, fileAccess::ownerOnly}) {
    const fs::path folder = root.path() / (access == fileAccess::ownerOnly ? "own" : "shared");
    ASSERT_TRUE(makeNewFolder(folder, access));
    // Unlike makeFolders, this refuses a folder that is already there.
    const auto again = makeNewFolder(folder, access);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, errorKind::exists) << again.error().text;

    ASSERT_TRUE(writeNewFile(folder / "big.bin", big, access));
    ASSERT_TRUE(writeNewFile(folder / "empty.bin", "", access));
    const auto taken = writeNewFile(folder / "big.bin", "other", access);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind, errorKind::exists) << taken.error().text;
    EXPECT_EQ(testing::readFile(folder / "big.bin"), big) << "a taken name keeps its file";
    EXPECT_EQ(testing::readFile(folder / "empty.bin"), "");

    // A folder in the way of a file is taken too; a missing parent is not.
    const auto folderInTheWay = writeNewFile(root.path(), "x", access);
    ASSERT_FALSE(folderInTheWay);
    const auto noParent = writeNewFile(folder / "missing" / "x.bin", "x", access);
    ASSERT_FALSE(noParent);
    EXPECT_EQ(noParent.error().kind, errorKind::plain);
    const auto noGrandparent = makeNewFolder(folder / "missing" / "x", access);
    ASSERT_FALSE(noGrandparent);
    EXPECT_EQ(noGrandparent.error().kind, errorKind::plain);
    EXPECT_FALSE(fs::exists(folder / "missing"));
#ifndef _WIN32
    EXPECT_EQ(noParent.error().text,
              "create " + (folder / "missing" / "x.bin").string() + ": No such file or directory");
    if (access == fileAccess::ownerOnly) {
      // Compared for equality, so a single group or other bit fails the check.
      EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
      EXPECT_EQ(fs::status(folder / "big.bin").permissions(),
                fs::perms::owner_read | fs::perms::owner_write);
    }
#endif
  }
}

// A Cyrillic user name in the folder path.
TEST(StorageAppDataName, NonAsciiFolder) {
  testing::tempDir root;
  fs::path appData = root.path() / fs::path(u8"Користувач");
#ifdef _WIN32
  // Copied before the variable is changed, since the pointer from _wgetenv may not outlive that.
  // The wide calls keep the Cyrillic letters out of the narrow code page, which may lack them.
  std::wstring old = _wgetenv(L"AppData") ? _wgetenv(L"AppData") : L"";
  _wputenv_s(L"AppData", appData.c_str());
#else
  testing::scopedEnv env("AppData", appData.string());
#endif
  persist("settings-v2.json", "bytes");
  EXPECT_EQ(restore("settings-v2.json"), "bytes");
  // Reads through the path built here, so a folder name garbled the same way in persist and
  // restore would still be noticed.
  EXPECT_EQ(testing::readFile(appData / "KestroTray" / "settings-v2.json"), "bytes");
#ifdef _WIN32
  // An empty value removes the variable on Windows, which brings back the unset state when there
  // was none before.
  _wputenv_s(L"AppData", old.c_str());
#endif
}

}  // namespace
}  // namespace kestro
