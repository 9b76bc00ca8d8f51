// The settings folder in the Wine user's real roaming profile, as Windows
// gives it to every process: no test override of AppData. And who may open
// the files and folders the program makes.

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "file_access.hpp"
#include "rollback_settings.hpp"
#include "storage.hpp"
#include "test_support.hpp"
#include "win_handles.hpp"

namespace {

std::filesystem::path roamingAppData() {
  PWSTR path = nullptr;
  std::filesystem::path result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path))) result = path;
  CoTaskMemFree(path);
  return result;
}

TEST(SettingsFolder, LivesInTheRoamingProfile) {
  auto roaming = roamingAppData();
  ASSERT_FALSE(roaming.empty());
  const auto folder = kestro::testing::fsPath(kestro::settingsDir());
  EXPECT_TRUE(std::filesystem::equivalent(folder.parent_path(), roaming));
  EXPECT_EQ(folder.filename(), L"KestroTray");

  const std::string name = "kestro-storage-test.json";
  const std::string content = "{\"Lang\":2,\"City\":\"Київ\"}";
  kestro::persist(name, content);
  EXPECT_TRUE(std::filesystem::exists(roaming / L"KestroTray" / name));
  EXPECT_EQ(kestro::restore(name), content);
  kestro::persist(name, "{}");
  EXPECT_EQ(kestro::restore(name), "{}");
  std::filesystem::remove(roaming / L"KestroTray" / name);
  EXPECT_EQ(kestro::restore(name), "");
}

// A reader that holds the file open without letting it be deleted, as the C
// runtime's fopen does, blocks its replacement until it closes the file.
TEST(SettingsFolder, AWriteOutlastsAReaderThatHoldsTheFileForAMoment) {
  const std::string name = "kestro-held-test.json";
  const auto path = kestro::testing::fsPath(kestro::settingsDir()) / name;
  kestro::persist(name, "{\"Lang\":0}");
  const auto hold = [&] {
    return kestro::fileHandle(CreateFileW(path.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  };

  kestro::fileHandle reader = hold();
  ASSERT_TRUE(reader);
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    reader.reset();
  });
  kestro::persist(name, "{\"Lang\":2}");
  letGo.join();
  EXPECT_EQ(kestro::restore(name), "{\"Lang\":2}");

  // One that never lets go: the old file stays whole, and no temporary is left.
  {
    const kestro::fileHandle stuck = hold();
    ASSERT_TRUE(stuck);
    kestro::persist(name, "{\"Lang\":1}");
  }
  EXPECT_EQ(kestro::restore(name), "{\"Lang\":2}");
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    EXPECT_FALSE(entry.path().filename().wstring().starts_with(L".kestro-held-test.json."))
        << entry.path();
  }
  std::filesystem::remove(path);
}

TEST(PrivateFiles, OwnerOnlyKeepsEveryoneElseOut) {
  const kestro::testing::tempDir root;
  const std::filesystem::path own = root.path() / "own";
  ASSERT_TRUE(kestro::makeNewFolder(own, kestro::fileAccess::ownerOnly));
  ASSERT_TRUE(kestro::writeNewFile(own / "a.bin", "bytes", kestro::fileAccess::ownerOnly));
  EXPECT_TRUE(kestro::testing::forCurrentUserAlone(own));
  EXPECT_TRUE(kestro::testing::forCurrentUserAlone(own / "a.bin"));

  // The check tells an ordinary file apart, even one made in that folder.
  const std::filesystem::path shared = root.path() / "shared";
  ASSERT_TRUE(kestro::makeNewFolder(shared, kestro::fileAccess::inherited));
  ASSERT_TRUE(kestro::writeNewFile(shared / "b.bin", "bytes", kestro::fileAccess::inherited));
  EXPECT_FALSE(kestro::testing::forCurrentUserAlone(shared));
  EXPECT_FALSE(kestro::testing::forCurrentUserAlone(shared / "b.bin"));

  const auto taken = kestro::writeNewFile(own / "a.bin", "other", kestro::fileAccess::ownerOnly);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind, kestro::errorKind::exists);
  EXPECT_NE(taken.error().text.find("(CreateFileW, 80)"), std::string::npos) << taken.error().text;
}

TEST(PrivateFiles, SettingsBackupsAreTheUsersAlone) {
  const kestro::testing::tempDir root;
  ASSERT_TRUE(kestro::backupSettingsTo(root.path(), kestro::prefs{}));
  const std::filesystem::path backups = root.path() / kestro::kRollbackSettingsFolder;
  EXPECT_TRUE(kestro::testing::forCurrentUserAlone(backups));
  std::vector<std::filesystem::path> saved;
  for (const auto& entry : std::filesystem::directory_iterator(backups)) {
    saved.push_back(entry.path());
  }
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(kestro::testing::forCurrentUserAlone(saved[0]));
}

}  // namespace
