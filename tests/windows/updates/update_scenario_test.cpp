// Installing updates seen from outside: a copy of the real KestroTray.exe,
// in a folder of its own, hands a signed package to its worker, which
// replaces the program file once the program has ended and starts the new
// version; the new version removes the staging folder. When the staged
// package was altered, the program file changed or it cannot be replaced,
// the worker gives up and says why. Real files, processes and dialogs under
// Wine, driven with real keys; screenshots of the dialogs.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_access.hpp"
#include "online_update.hpp"
#include "scenario_support.hpp"
#include "screenshot.hpp"
#include "settings.hpp"
#include "storage.hpp"
#include "test_support.hpp"
#include "wide_windows.hpp"
#include "widget_fixture.hpp"
#include "win_handles.hpp"

namespace kestro::testing {
namespace {

namespace fs = std::filesystem;

constexpr wchar_t kUpdateTitle[] = L"Кестро Tray • Обновление";
constexpr std::string_view kCurrentMarker = "KESTROTRAY-RELEASE:3.1.0:";
constexpr std::string_view kNewerMarker = "KESTROTRAY-RELEASE:3.2.0:";
constexpr std::string_view kRollbackMarker = "KESTROTRAY-RELEASE:3.0.0:";
// Presses of Down that reach an item of the update menu with no release known.
constexpr int kCheckNow = 1, kInstallFromFile = 3, kRollBack = 4;
// With a release known, its item follows "check now".
constexpr int kInstallKnown = 2;
constexpr auto kHandOff = 60s;  // the program ends, the worker replaces, the next one starts

std::size_t replaceAll(std::string& bytes, std::string_view from, std::string_view to) {
  std::size_t count = 0;
  for (auto at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size())) {
    bytes.replace(at, from.size(), to);
    ++count;
  }
  return count;
}

// A folder of the Linux side, which Wine shows on drive Z: and the Linux
// tools see under its own name.
class linuxFolder {
 public:
  linuxFolder() {
    std::random_device random;
    unix_ = "/tmp/kestro-update-test-" + std::to_string(random());
    fs::create_directories(path());
  }
  ~linuxFolder() {
    std::error_code ignored;
    fs::remove_all(path(), ignored);
  }
  linuxFolder(const linuxFolder&) = delete;
  linuxFolder& operator=(const linuxFolder&) = delete;
  const std::string& unix() const { return unix_; }
  fs::path path() const { return windowsPath(unix_); }

 private:
  std::string unix_;
};

std::wstring lowered(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The program file a process runs from; empty when it cannot be asked.
std::wstring imageOf(DWORD pid) {
  const ownedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return {};
  std::wstring path(MAX_PATH * 4, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  if (!QueryFullProcessImageNameW(process.get(), 0, path.data(), &size)) return {};
  path.resize(size);
  return path;
}

HANDLE startAt(const fs::path& program, const std::wstring& arguments) {
  std::wstring line = L"\"" + program.wstring() + L"\" " + arguments;
  const std::wstring folder = program.parent_path().wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &process)) {
    ADD_FAILURE() << "CreateProcessW failed: " << GetLastError();
    return nullptr;
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

// A dialog window with `title`, once one is on show.
HWND dialogTitled(const wchar_t* title, std::chrono::milliseconds limit = 20s) {
  HWND found = nullptr;
  eventually(
      [&] {
        found = FindWindowW(L"#32770", title);
        return found && IsWindowVisible(found);
      },
      limit);
  return found && IsWindowVisible(found) ? found : nullptr;
}

// What a message box says: the longest text among its controls.
std::string boxText(HWND box) {
  std::wstring longest;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[1024] = L"";
    GetWindowTextW(child, text, static_cast<int>(std::size(text)));
    if (std::wstring_view(text).size() > longest.size()) longest = text;
  }
  return narrow(longest);
}

void press(HWND box, int button) {
  const HWND control = GetDlgItem(box, button);
  ASSERT_NE(control, nullptr) << "the box has no button " << button;
  ASSERT_TRUE(drawn(box)) << "the box is not on the screen";
  clickAt(centre(rectOf(control)), button::left);
  EXPECT_TRUE(eventually([&] { return !IsWindow(box) || !IsWindowVisible(box); }))
      << "the box stays";
}

// Saves what the screen shows around `windows` once it has stopped changing:
// a box is laid out after it appears, and a widget that loses activation to
// it hides.
void saveShot(const std::string& name, std::initializer_list<HWND> windows) {
  RECT area = rectOf(*windows.begin());
  for (HWND each : windows) {
    const RECT r = rectOf(each);
    UnionRect(&area, &area, &r);
  }
  std::optional<image> last, shot;
  eventually(
      [&] {
        last = std::exchange(shot, captureScreen(around({area}, 4)));
        return shot && last && *shot == *last;
      },
      3s);
  ASSERT_TRUE(shot) << "the screen cannot be read";
  EXPECT_TRUE(writePng(screenshotDir() / (name + ".png"), *shot)) << name;
}

class UpdateScenario : public ::testing::Test {
 protected:
  // The newer version: this build with the release marker of 3.2.0, signed
  // with the build's key by kestrotool, as a release would be.
  static void SetUpTestSuite() {
    prepareScenarios("update", KESTRO_SCREENSHOT_DIR);
    packages_ = std::make_unique<linuxFolder>();
    newerImage_ = readFile(windowsPath(KESTRO_TRAY_EXE));
    ASSERT_GE(replaceAll(newerImage_, kCurrentMarker, kNewerMarker), 1u)
        << "the program carries no release marker";
    writeFile(packages_->path() / "KestroTray-3.2.0.exe", newerImage_);
    const std::string folder = packages_->unix();
    ASSERT_TRUE(runOnLinux("'" KESTRO_HOST_KESTROTOOL "' package make --version 3.2.0 --image '" +
                           folder +
                           "/KestroTray-3.2.0.exe' --key '" KESTRO_SIGNING_KEY "' --out '" +
                           folder + "/KestroTray-3.2.0.kestroupdate' >/dev/null"));
    newerPackage_ = readFile(newerPackagePath());
    ASSERT_FALSE(newerPackage_.empty());
  }
  static void TearDownTestSuite() { packages_.reset(); }
  static fs::path newerPackagePath() { return packages_->path() / "KestroTray-3.2.0.kestroupdate"; }

  void SetUp() override {
    ASSERT_FALSE(newerPackage_.empty()) << "no package to install";
    ASSERT_EQ(FindWindowW(kWindowClass, nullptr), nullptr) << "another instance is running";
    current_ = readFile(windowsPath(KESTRO_TRAY_EXE));
    fs::create_directories(programFolder());
    writeFile(program(), current_);
    writeSettings(kPolicyManual, 0);
  }

  // Nothing downloads by itself but what `policy` asks for.
  void writeSettings(releasePolicy policy, int lang) const {
    prefs p;
    p.RefreshMinutes = 0;
    p.ReleasePolicy = policy;
    p.Lang = lang;
    fs::create_directories(settingsFolder());
    writeFile(settingsFolder() / std::string(kSettingsFile), encodePrefs(p));
  }

  void TearDown() override {
    // A box left open says what went wrong; a worker's keeps the worker.
    for (HWND box; (box = FindWindowW(L"#32770", kUpdateTitle)) != nullptr;) {
      ADD_FAILURE() << "a box was left open: " << boxText(box);
      SendMessageW(box, WM_CLOSE, 0, 0);
      eventually([&] { return !IsWindow(box); });
    }
    if (worker_) {
      WaitForSingleObject(worker_, 20000);
      CloseHandle(worker_);
    }
    endWidget();
    if (ended_) CloseHandle(ended_);
  }

  // In a folder whose name has a space and Cyrillic letters, under a name
  // the user gave it.
  fs::path programFolder() const { return folder_.path() / L"Кестро App"; }
  fs::path program() const { return programFolder() / L"Kestro Tray.exe"; }
  fs::path settingsFolder() const { return appData_.path() / "KestroTray"; }
  std::string programBytes() const { return readFile(program()); }

  std::vector<fs::path> stagingFolders() const {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(programFolder(), ignored)) {
      if (entry.path().filename().wstring().starts_with(L".kestro-update-")) {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  // The widget of a program running from the program file, once there is one.
  HWND widgetOfProgram(std::chrono::milliseconds limit = kHandOff) const {
    HWND found = nullptr;
    eventually(
        [&] {
          found = FindWindowW(kWindowClass, nullptr);
          DWORD pid = 0;
          if (found) GetWindowThreadProcessId(found, &pid);
          return found && lowered(imageOf(pid)) == lowered(program().wstring());
        },
        limit);
    return found;
  }

  void endWidget() {
    const HWND widget = FindWindowW(kWindowClass, nullptr);
    if (!widget) return;
    DWORD pid = 0;
    GetWindowThreadProcessId(widget, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    endProgram(process, widget);
  }

  // Starts the program copy with its widget shown.
  void startProgram() {
    process_.reset(startAt(program(), L""));
    ASSERT_TRUE(process_);
    widget_ = widgetOfProgram(20s);
    ASSERT_NE(widget_, nullptr) << "the program did not start";
    ASSERT_TRUE(eventually([&] { return IsWindowVisible(widget_) != FALSE; }))
        << "the widget did not show at start";
    ASSERT_TRUE(widgetInFront());
  }

  // A dialog or box takes activation from the widget, which hides as it
  // should: the user opens it again from the tray.
  bool widgetInFront() const {
    if (!IsWindowVisible(widget_)) {
      clickAt(centre(trayCell(0)), button::left);
      parkPointer();
    }
    return eventually([&] { return IsWindowVisible(widget_) && GetForegroundWindow() == widget_; },
                      20s) &&
           drawn(widget_);
  }

  POINT onPanel(int x, int y) const {
    RECT frame{}, client{};
    GetWindowRect(widget_, &frame);
    GetClientRect(widget_, &client);
    const POINT p = designPixel(x, y, {client.right, client.bottom});
    return {frame.left + p.x, frame.top + p.y};
  }
  // The settings panel: its last field has a fill of its own.
  bool settingsOnShow() const {
    const POINT p = onPanel(230, 385);
    const auto shot = captureScreen({p.x, p.y, p.x + 1, p.y + 1});
    return shot && shot->at(0, 0) == coloursOf("dark").selectedFill;
  }

  // The settings panel's update field opens the update menu; `downs` presses
  // of Down pick its item (separators are passed over).
  void chooseFromUpdateMenu(int downs, const std::string& screenshot = {}) {
    ASSERT_TRUE(widgetInFront()) << "the widget does not come to the front";
    parkPointer();
    if (!settingsOnShow()) {
      clickAt(onPanel(358, 37), button::left);  // the ⚙ button
      parkPointer();
      ASSERT_TRUE(eventually([&] { return settingsOnShow(); }, 3s)) << "no settings panel";
    }
    clickAt(onPanel(318, 382), button::left);  // "Update and rollback"
    const std::optional<HWND> menu = openMenu(3s);
    ASSERT_TRUE(menu) << "the update field opens no menu";
    for (int i = 0; i < downs; ++i) ASSERT_TRUE(menuKey(VK_DOWN));
    if (!screenshot.empty()) saveShot(screenshot, {widget_, *menu});
    ASSERT_TRUE(menuChoose());
  }

  // Picks the newer package in the open-file dialog, typed as a user would.
  void pickNewerPackage() { pickFile(newerPackagePath(), "open-file-dialog"); }
  // Types `file` into the open-file dialog and opens it; an empty path
  // cancels the dialog with Esc instead.
  void pickFile(const fs::path& file, const std::string& screenshot = {}) {
    const HWND dialog = dialogTitled(L"Выбери скачанный пакет обновления .kestroupdate");
    ASSERT_NE(dialog, nullptr) << "no open-file dialog";
    ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == dialog; }))
        << "the dialog is not in front";
    if (file.empty()) {
      sendKeys({VK_ESCAPE});
    } else {
      typeText(file.wstring());
      if (!screenshot.empty()) saveShot(screenshot, {dialog});
      sendKeys({VK_RETURN});
    }
    EXPECT_TRUE(eventually([&] { return !IsWindow(dialog); })) << "the dialog stays";
  }

  // The question, checked, on screen and answered.
  void answerQuestion(const std::string& expected, int button, const std::string& screenshot) {
    const HWND question = dialogTitled(kUpdateTitle);
    ASSERT_NE(question, nullptr) << "no question";
    EXPECT_EQ(boxText(question), expected);
    saveShot(screenshot, {question});
    ASSERT_NO_FATAL_FAILURE(press(question, button));
  }

  // A staging folder as the installer leaves it: the worker, a copy of this
  // build, and the package.
  fs::path stageBy(const std::string& package,
                   const wchar_t* folderName = L".kestro-update-4242") const {
    const fs::path stage = programFolder() / folderName;
    fs::create_directories(stage);
    writeFile(stage / "update-worker.exe", current_);
    writeFile(stage / "release.kestroupdate", package);
    return stage;
  }
  // Starts the worker as the installer would, to wait for a program that has
  // ended already: its process ended, but held open here so that its id
  // names no other process meanwhile.
  void startWorker(const fs::path& stage, const wchar_t* mode) {
    ended_ = startAt(program(), L"--kestro-update-worker");  // ends at once, silently
    ASSERT_NE(ended_, nullptr);
    ASSERT_EQ(WaitForSingleObject(ended_, 20000), WAIT_OBJECT_0);
    worker_ = startAt(stage / "update-worker.exe", L"--kestro-update-worker " +
                                                       std::to_wstring(GetProcessId(ended_)) +
                                                       L" \"Kestro Tray.exe\" " + mode);
    ASSERT_NE(worker_, nullptr);
  }

  // The worker's failure box: its text, a screenshot, then OK.
  void workerSays(const std::string& expected, const std::string& screenshot) {
    const HWND box = dialogTitled(kUpdateTitle, kHandOff);
    ASSERT_NE(box, nullptr) << "the worker says nothing";
    EXPECT_EQ(boxText(box).substr(0, expected.size()), expected) << boxText(box);
    // Wine does not hand the box the foreground, so a restarted widget, which
    // stays on top, would cover it; closing the widget only hides it.
    if (const HWND widget = FindWindowW(kWindowClass, nullptr)) {
      SendMessageW(widget, WM_CLOSE, 0, 0);
    }
    saveShot(screenshot, {box});
    ASSERT_NO_FATAL_FAILURE(press(box, IDOK));
  }

  static inline std::unique_ptr<linuxFolder> packages_;
  static inline std::string newerImage_, newerPackage_;

  linuxFolder folder_;
  tempDir appData_;
  scopedEnv env_{"AppData", appData_.path().string()};
  std::string current_;  // this build's program file
  ownedHandle process_;
  HWND widget_ = nullptr;
  HANDLE worker_ = nullptr, ended_ = nullptr;
};

TEST_F(UpdateScenario, NewerPackageFromAFileReplacesTheProgramAndStartsIt) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kInstallFromFile, "update-menu"));
  ASSERT_NO_FATAL_FAILURE(pickNewerPackage());
  ASSERT_NO_FATAL_FAILURE(answerQuestion(
      "Обновить с 3.1.0 до 3.2.0?\n\nПрограмма перезапустится. Настройки и автозапуск сохранятся.",
      IDYES, "question-update"));

  EXPECT_EQ(WaitForSingleObject(process_.get(), 20000), WAIT_OBJECT_0) << "the program stays";
  EXPECT_TRUE(eventually([&] { return programBytes() == newerImage_; }, kHandOff))
      << "the program file is not the package's image";
  const HWND next = widgetOfProgram();
  ASSERT_NE(next, nullptr) << "the new version is not running";
  EXPECT_TRUE(eventually([&] { return IsWindowVisible(next) != FALSE; })) << "it started hidden";
  // The program file came from the owner-only staging folder, but whoever
  // could start the program before still can: it has its folder's access.
  const fs::path fresh = programFolder() / "fresh.txt";
  writeFile(fresh, "");
  EXPECT_EQ(accessList(program()), accessList(fresh));
  EXPECT_FALSE(forCurrentUserAlone(program()));
  EXPECT_TRUE(eventually([&] { return stagingFolders().empty(); }, 30s))
      << "the staging folder stays";
}

TEST_F(UpdateScenario, CancelledDialogOrAnotherFileChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kInstallFromFile));
  ASSERT_NO_FATAL_FAILURE(pickFile({}));
  EXPECT_EQ(dialogTitled(kUpdateTitle, 1s), nullptr) << "cancelling says something";

  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kInstallFromFile));
  ASSERT_NO_FATAL_FAILURE(pickFile(packages_->path() / "KestroTray-3.2.0.exe"));
  const HWND box = dialogTitled(kUpdateTitle);
  ASSERT_NE(box, nullptr) << "a program file picked as a package says nothing";
  EXPECT_EQ(boxText(box), "Не удалось открыть пакет: выбери файл .kestroupdate");
  saveShot("not-a-package", {box});
  ASSERT_NO_FATAL_FAILURE(press(box, IDOK));

  EXPECT_EQ(WaitForSingleObject(process_.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(stagingFolders().empty());
  EXPECT_EQ(programBytes(), current_);
}

TEST_F(UpdateScenario, RollbackToTheBuiltInVersionBacksUpTheSettingsFirst) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  const fs::path backups = settingsFolder() / "rollback-settings";
  const std::string question =
      "Вернуться с 3.1.0 на 3.0.0?\n\nПрограмма перезапустится, текущие настройки будут "
      "сохранены отдельно. Более ранняя версия может не знать новых параметров.";

  // "No" changes nothing.
  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kRollBack, "update-menu-rollback"));
  ASSERT_NO_FATAL_FAILURE(answerQuestion(question, IDNO, "question-rollback"));
  EXPECT_FALSE(fs::exists(backups)) << "a declined rollback backed up the settings";
  EXPECT_TRUE(stagingFolders().empty());
  EXPECT_EQ(WaitForSingleObject(process_.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kRollBack));
  ASSERT_NO_FATAL_FAILURE(answerQuestion(question, IDYES, "question-rollback"));
  EXPECT_EQ(WaitForSingleObject(process_.get(), 20000), WAIT_OBJECT_0) << "the program stays";

  std::vector<fs::path> saved;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(backups, ignored)) saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u) << "no settings backup";
  EXPECT_EQ(readPrefs(readFile(saved[0]), "").RefreshMinutes, 0) << readFile(saved[0]);
  EXPECT_TRUE(forCurrentUserAlone(backups));
  EXPECT_TRUE(forCurrentUserAlone(saved[0]));

  EXPECT_TRUE(eventually(
      [&] {
        const std::string bytes = programBytes();
        return bytes.find(kRollbackMarker) != std::string::npos &&
               bytes.find(kCurrentMarker) == std::string::npos;
      },
      kHandOff))
      << "the program file is not version 3.0.0";
  EXPECT_NE(widgetOfProgram(), nullptr) << "version 3.0.0 is not running";
  const fs::path fresh = programFolder() / "fresh.txt";
  writeFile(fresh, "");
  EXPECT_EQ(accessList(program()), accessList(fresh));
  EXPECT_TRUE(eventually([&] { return stagingFolders().empty(); }, 30s))
      << "the staging folder stays";
}

TEST_F(UpdateScenario, AlteredStagedPackageStartsTheOldProgramAgain) {
  std::string altered = newerPackage_;
  altered[altered.size() / 2] ^= 0x01;  // one bit in the image
  const fs::path stage = stageBy(altered);
  ASSERT_NO_FATAL_FAILURE(startWorker(stage, L"tray"));

  const HWND restarted = widgetOfProgram();
  ASSERT_NE(restarted, nullptr) << "the old program was not started again";
  EXPECT_FALSE(IsWindowVisible(restarted)) << "the restart should stay in the tray";
  ASSERT_NO_FATAL_FAILURE(
      workerSays("Обновление не завершено: подпись пакета не совпадает. Обновление отменено",
                 "worker-altered-package"));
  EXPECT_EQ(programBytes(), current_);
  EXPECT_TRUE(eventually([&] { return !fs::exists(stage); }, 30s))
      << "the restarted program left the staging folder";
}

TEST_F(UpdateScenario, ProgramFileChangedAfterTheHandOffIsLeftAlone) {
  writeFile(program(), newerImage_);  // another version put there meanwhile
  const fs::path stage = stageBy(newerPackage_);
  ASSERT_NO_FATAL_FAILURE(startWorker(stage, L"show"));

  ASSERT_NO_FATAL_FAILURE(workerSays(
      "Обновление не завершено: целевой EXE не совпадает с исходным «Кестро»; замена отменена",
      "worker-changed-program"));
  EXPECT_EQ(WaitForSingleObject(worker_, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(FindWindowW(kWindowClass, nullptr), nullptr) << "a program was started";
  EXPECT_EQ(programBytes(), newerImage_);
  EXPECT_FALSE(fs::exists(stage / "verified.exe"));
  EXPECT_FALSE(fs::exists(stage / "previous.bak"));
}

TEST_F(UpdateScenario, WorkerOutsideAStagingFolderTouchesNothing) {
  const fs::path stage = stageBy(newerPackage_, L"kestro-update-4242");
  ASSERT_NO_FATAL_FAILURE(startWorker(stage, L"show"));
  ASSERT_NO_FATAL_FAILURE(workerSays(
      "Обновление не завершено: неверная папка или имя обновляемой программы", "worker-elsewhere"));
  EXPECT_EQ(WaitForSingleObject(worker_, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(FindWindowW(kWindowClass, nullptr), nullptr) << "a program was started";
  EXPECT_EQ(programBytes(), current_);
}

TEST_F(UpdateScenario, LockedProgramFileIsKeptAndTheOldProgramRunsAgain) {
  ASSERT_NO_FATAL_FAILURE(startProgram());
  // Others may read the file, but nobody may write, rename or delete it.
  const fileHandle lock(CreateFileW(program().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(lock) << "the program file cannot be opened: " << GetLastError();

  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kInstallFromFile));
  ASSERT_NO_FATAL_FAILURE(pickNewerPackage());
  const HWND question = dialogTitled(kUpdateTitle);
  ASSERT_NE(question, nullptr);
  ASSERT_NO_FATAL_FAILURE(press(question, IDYES));
  EXPECT_EQ(WaitForSingleObject(process_.get(), 20000), WAIT_OBJECT_0) << "the program stays";

  const HWND restarted = widgetOfProgram();
  EXPECT_NE(restarted, nullptr) << "the old program was not started again";
  // While the worker's box is open, its staging folder holds the old program.
  const std::vector<fs::path> stages = stagingFolders();
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_TRUE(forCurrentUserAlone(stages[0]));
  EXPECT_TRUE(forCurrentUserAlone(stages[0] / "previous.bak"));
  EXPECT_FALSE(forCurrentUserAlone(programFolder())) << "the check tells nothing apart";
  EXPECT_EQ(readFile(stages[0] / "previous.bak"), current_);
  EXPECT_EQ(readFile(stages[0] / "verified.exe"), newerImage_);
  ASSERT_NO_FATAL_FAILURE(
      workerSays("Обновление не завершено: не удалось заменить EXE (старая версия сохранена): ",
                 "worker-locked-program"));
  EXPECT_EQ(programBytes(), current_);
  EXPECT_TRUE(eventually([&] { return stagingFolders().empty(); }, 30s))
      << "the restarted program left the staging folder";
}

// --- Online releases ---------------------------------------------------------

// The release site of the stand-in: by default it names no newer release;
// `publish` makes it offer 3.2.0, this build with that version's marker,
// signed with the build's key (or, with a fault, otherwise).
class OnlineUpdateScenario : public UpdateScenario {
 protected:
  void SetUp() override {
    UpdateScenario::SetUp();
    withdraw();
  }
  void TearDown() override {
    UpdateScenario::TearDown();
    withdraw();
  }

  static void publish(const std::string& faults = {}) {
    const answer a = standin(
        L"POST", "/_standin/release",
        R"({"version":"3.2.0","image":")" KESTRO_TRAY_EXE R"(","stamp":true)" + faults + "}");
    ASSERT_TRUE(a.status == 200 || a.status == 204) << a.status << ": " << a.body;
  }
  static void withdraw() { standin(L"DELETE", "/_standin/release"); }
  static long long requests(const std::string& path) {
    const answer a = standin(L"GET", "/_standin/requests?path=" + path);
    return a.status == 200 ? std::atoll(a.body.c_str()) : -1;
  }
  static long long feedAsked() { return requests("/updates/windows.json"); }
  static long long packageAsked() { return requests("/downloads/KestroTray-3.2.0.kestroupdate"); }

  // A box of the update road: its text checked, on screen, then closed.
  void boxSays(const std::string& expected, const std::string& screenshot, int button = IDOK) {
    const HWND box = dialogTitled(kUpdateTitle, 30s);
    ASSERT_NE(box, nullptr) << "no box says " << expected;
    EXPECT_EQ(boxText(box), expected);
    saveShot(screenshot, {box});
    ASSERT_NO_FATAL_FAILURE(press(box, button));
  }

  std::vector<fs::path> markers() const {
    std::vector<fs::path> found;
    std::error_code ignored;
    for (const auto& entry :
         fs::directory_iterator(settingsFolder() / std::string(kAutomaticUpdatesFolder), ignored)) {
      found.push_back(entry.path().filename());
    }
    return found;
  }
  std::size_t backups() const {
    std::error_code ignored;
    const auto folder = fs::directory_iterator(settingsFolder() / "rollback-settings", ignored);
    return static_cast<std::size_t>(std::distance(begin(folder), end(folder)));
  }
};

TEST_F(OnlineUpdateScenario, CheckWithNoNewerReleaseSaysSo) {
  writeSettings(kPolicyManual, 2);
  ASSERT_NO_FATAL_FAILURE(startProgram());
  const long long before = feedAsked();
  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kCheckNow, "online-menu-en"));
  ASSERT_NO_FATAL_FAILURE(boxSays("You have the latest version.", "online-latest-en"));
  EXPECT_EQ(feedAsked(), before + 1);
  EXPECT_EQ(programBytes(), current_);
}

TEST_F(OnlineUpdateScenario, NewerReleaseIsOfferedDownloadedAndInstalled) {
  publish();
  writeSettings(kPolicyManual, 2);
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kCheckNow));
  ASSERT_NO_FATAL_FAILURE(
      boxSays("Version 3.2.0 is available. Open Update and rollback to download and install it.",
              "online-available-en"));
  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kInstallKnown, "online-menu-known-en"));
  ASSERT_NO_FATAL_FAILURE(
      boxSays("Install version 3.2.0 and restart Kestro? Settings will be kept.",
              "online-install-question-en", IDYES));

  EXPECT_EQ(WaitForSingleObject(process_.get(), 20000), WAIT_OBJECT_0) << "the program stays";
  EXPECT_TRUE(eventually([&] { return programBytes() == newerImage_; }, kHandOff))
      << "the program file is not the release's image";
  EXPECT_NE(widgetOfProgram(), nullptr) << "the new version is not running";
  EXPECT_TRUE(eventually([&] { return stagingFolders().empty(); }, 30s));
  EXPECT_TRUE(markers().empty()) << "an install the user asked for leaves no automatic marker";
}

TEST_F(OnlineUpdateScenario, PackageOfAnotherKeyIsNotInstalled) {
  publish(R"(,"otherKey":true)");
  writeSettings(kPolicyManual, 2);
  const long long downloads = packageAsked();
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kCheckNow));
  ASSERT_NO_FATAL_FAILURE(
      boxSays("Version 3.2.0 is available. Open Update and rollback to download and install it.",
              "online-available-other-key"));
  ASSERT_NO_FATAL_FAILURE(chooseFromUpdateMenu(kInstallKnown));
  ASSERT_NO_FATAL_FAILURE(
      boxSays("Could not check for or download the update. Try again later. "
              "The installed version has not changed.",
              "online-refused-en"));
  EXPECT_EQ(packageAsked(), downloads + 1);
  EXPECT_EQ(WaitForSingleObject(process_.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the program ended";
  EXPECT_EQ(programBytes(), current_);
  EXPECT_TRUE(stagingFolders().empty());
}

TEST_F(OnlineUpdateScenario, ManualPolicyNeverAsksTheSiteByItself) {
  publish();
  writeSettings(kPolicyManual, 0);
  const long long before = feedAsked(), downloads = packageAsked();
  ASSERT_NO_FATAL_FAILURE(startProgram());
  // Another policy checks 30 s after the start; two ticks later still
  // nothing has been asked.
  EXPECT_FALSE(eventually([&] { return feedAsked() != before; }, 41s));
  EXPECT_EQ(packageAsked(), downloads);
}

TEST_F(OnlineUpdateScenario, AutomaticInstallHappensOnceAndIsNeverTriedAgain) {
  publish();
  writeSettings(kPolicyInstall, 0);
  process_.reset(startAt(program(), L"--tray"));
  ASSERT_TRUE(process_);
  // Check after 30 s, download at once, install 30 s after the download.
  ASSERT_EQ(WaitForSingleObject(process_.get(), 150000), WAIT_OBJECT_0)
      << "no automatic install ended the program";
  EXPECT_TRUE(eventually([&] { return programBytes() == newerImage_; }, kHandOff));
  EXPECT_NE(widgetOfProgram(), nullptr) << "the new version is not running";
  EXPECT_EQ(markers(), std::vector<fs::path>{"3.2.0.attempt"});
  EXPECT_EQ(backups(), 1u) << "no settings backup before the automatic install";
  EXPECT_TRUE(eventually([&] { return stagingFolders().empty(); }, 30s));

  // The old version again, as if the new one had failed: it downloads the
  // release again but never installs it by itself a second time.
  endWidget();
  writeFile(program(), current_);
  const long long downloads = packageAsked();
  process_.reset(startAt(program(), L"--tray"));
  ASSERT_TRUE(process_);
  ASSERT_TRUE(eventually([&] { return packageAsked() == downloads + 1; }, 90s))
      << "the release was not downloaded again";
  EXPECT_EQ(WaitForSingleObject(process_.get(), 45000), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the version was installed automatically a second time";
  EXPECT_EQ(programBytes(), current_);
  EXPECT_EQ(markers(), std::vector<fs::path>{"3.2.0.attempt"});
  EXPECT_EQ(backups(), 1u);
}

}  // namespace
}  // namespace kestro::testing
