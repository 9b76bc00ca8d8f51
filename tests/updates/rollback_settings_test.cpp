/*
 * Checks that a preferences record is written as readable JSON into a backup folder which the call
 * has to create itself. Most tests pass backupSettingsTo an explicit folder, while
 * saveRollbackSettings must reach the same place through the AppData variable. The fixture gives
 * each test its own temporary root, and backupNames lists what the calls left on disk.
 */
#include "rollback_settings.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "test_support.hpp"

namespace kestro {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoFolder = "папка настроек недоступна";

class RollbackSettings : public ::testing::Test {
 protected:
  testing::tempDir root_;
  // Neither the settings folder nor its parent exists yet.
  fs::path folder_ = root_.path() / "Roaming" / "KestroTray";
  fs::path backups_ = folder_ / "rollback-settings";

  // A missing folder sets ec and yields an end iterator, so the result is an empty set and not an
  // exception.
  std::set<std::string> backupNames() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(backups_, ec)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(RollbackSettings, WritesTheRecordIndentedUnderANewName) {
  prefs p;
  p.Lang = 2;
  p.Queues = {};
  p.AlertLeads = {};
  p.Locations = {{"kyiv", "1.1"}};
  p.LastReleaseNotice = "3.2.0";
  const auto saved = backupSettingsTo(folder_, p);
  ASSERT_TRUE(saved) << saved.error().text;

  const auto names = backupNames();
  ASSERT_EQ(names.size(), 1u);
  const std::string name = *names.begin();
  std::smatch number;
  ASSERT_TRUE(
      std::regex_match(name, number, std::regex("settings-before-(0|[1-9][0-9]{0,9})\\.json")))
      << name;
  // The pattern admits any ten digits, up to 9999999999, so the 32-bit ceiling of 4294967295 needs
  // its own check.
  EXPECT_LE(std::stoull(number[1]), 0xFFFFFFFFull) << name;
  // Fields the test leaves alone must appear with their defaults, and an empty Queues stays an
  // object while an empty AlertLeads stays an array.
  EXPECT_EQ(testing::readFile(backups_ / name), R"({
  "City": "ladan",
  "Lang": 2,
  "Theme": "dark",
  "Queues": {},
  "RefreshMinutes": 15,
  "AlertMinutes": 15,
  "AlertLeads": [],
  "Locations": [
    {
      "City": "kyiv",
      "Queue": "1.1"
    }
  ],
  "ReleasePolicy": 0,
  "LastReleaseNotice": "3.2.0",
  "ChangeNotices": true,
  "ReturnAlertMinutes": 0,
  "PowerLog": true,
  "IconCountdown": false,
  "EmergencyNotices": true
})");
}

TEST_F(RollbackSettings, EveryBackupIsKept) {
  prefs first;
  prefs second;
  second.Theme = "ice";
  ASSERT_TRUE(backupSettingsTo(folder_, first));
  ASSERT_TRUE(backupSettingsTo(folder_, second));

  const auto names = backupNames();
  ASSERT_EQ(names.size(), 2u);
  std::set<std::string> contents;
  for (const auto& name : names) contents.insert(testing::readFile(backups_ / name));
  // The names have no order to rely on, so contents are compared as a set; the differing themes
  // keep the two entries from merging into one.
  EXPECT_EQ(contents, (std::set<std::string>{encodePrefs(first, 2), encodePrefs(second, 2)}));

#ifndef _WIN32
  EXPECT_EQ(fs::status(backups_).permissions(), fs::perms::owner_all);
  for (const auto& name : names) {
    EXPECT_EQ(fs::status(backups_ / name).permissions(),
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }
#endif
}

TEST_F(RollbackSettings, FailuresLeaveNoFile) {
  EXPECT_EQ(backupSettingsTo("", prefs{}).error().text, kNoFolder);

  // Something else holds the folder's name.
  fs::create_directories(folder_);
  // A plain file under the folder's name makes creating the directory fail, and that file must
  // survive unchanged.
  testing::writeFile(backups_, "not a folder");
  const auto blocked = backupSettingsTo(folder_, prefs{});
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().text.starts_with("mkdir ")) << blocked.error().text;
  EXPECT_EQ(testing::readFile(backups_), "not a folder");
}

TEST_F(RollbackSettings, SavedInTheSettingsFolder) {
  {
    const testing::scopedEnv appData("AppData", std::nullopt);
    EXPECT_EQ(saveRollbackSettings(prefs{}).error().text, kNoFolder);
  }
  // This is one level above the settings folder: the call itself has to add the remaining folder
  // names for backupNames to find the file.
  const testing::scopedEnv appData("AppData", (root_.path() / "Roaming").string());
  ASSERT_TRUE(saveRollbackSettings(prefs{}));
  EXPECT_EQ(backupNames().size(), 1u);
}

}  // namespace
}  // namespace kestro
