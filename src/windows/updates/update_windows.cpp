#include "update_windows.hpp"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "build_config.hpp"
#include "rollback.hpp"
#include "rollback_settings.hpp"
#include "startup_windows.hpp"
#include "storage.hpp"
#include "storage_windows.hpp"
#include "system_calls_windows.hpp"
#include "text.hpp"
#include "thread_name.hpp"
#include "update.hpp"
#include "wide_windows.hpp"
#include "win_handles.hpp"

namespace kestro::win {

using namespace std::chrono_literals;

namespace {

constexpr wchar_t kMessageTitle[] = L"Кестро Tray • Обновление";
constexpr wchar_t kWorkerFile[] = L"update-worker.exe";
constexpr wchar_t kPackageFile[] = L"release.kestroupdate";
constexpr wchar_t kVerifiedFile[] = L"verified.exe";
constexpr wchar_t kBackupFile[] = L"previous.bak";

constexpr triple kPickUpdate{"Выбери скачанный пакет обновления .kestroupdate",
                             "Вибери завантажений пакет оновлення .kestroupdate",
                             "Choose a downloaded .kestroupdate"};
constexpr triple kPickRollback{"Выбери подписанный файл более ранней версии",
                               "Вибери підписаний файл попередньої версії",
                               "Choose a signed package for an earlier version"};
constexpr triple kOpenFailed{
    "Не удалось открыть пакет: ", "Не вдалося відкрити пакет: ", "Could not open the package: "};
constexpr triple kAskUpdate{"Обновить с %s до %s?", "Оновити з %s до %s?", "Update from %s to %s?"};
constexpr triple kUpdateRestart{
    "Программа перезапустится. Настройки и автозапуск сохранятся.",
    "Програма перезапуститься. Налаштування й автозапуск збережуться.",
    "The app will restart. Settings and startup registration are kept."};
constexpr triple kAskRollback{"Вернуться с %s на %s?", "Повернутися з %s на %s?",
                              "Roll back from %s to %s?"};
constexpr triple kRollbackRestart{
    "Программа перезапустится, текущие настройки будут сохранены отдельно. Более ранняя версия "
    "может не знать новых параметров.",
    "Програма перезапуститься, поточні налаштування буде збережено окремо. Попередня версія може "
    "не підтримувати нові параметри.",
    "The app will restart and back up your settings. An older version may not support newer "
    "options."};
constexpr triple kBackupFailed{"Откат отменён: не удалось сохранить копию настроек.",
                               "Відкат скасовано: не вдалося зберегти копію налаштувань.",
                               "Rollback cancelled: could not back up settings."};
constexpr triple kLaunchFailed{
    "Не удалось запустить установку: ", "Не вдалося запустити встановлення: ",
    "Could not start installation: "};

std::unexpected<error> lastError(const char* call) {
  return std::unexpected(win32Error(call, GetLastError()));
}

std::string utf8(const filePath& path) {
  return narrow(path.native());
}

// `pattern` with its two "%s" replaced by `first` and `second`, in order.
std::string withValues(std::string_view pattern, std::string_view first, std::string_view second) {
  std::string out(pattern);
  for (std::string_view value : {first, second}) {
    const auto at = out.find("%s");
    if (at == std::string::npos) break;
    out.replace(at, 2, value);
  }
  return out;
}

// A text for a platform call; one holding a NUL is passed as none at all,
// rather than cut short where the call would stop reading.
std::optional<std::wstring> updateWide(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  return wide(text);
}

// The program file with every link in its path resolved, so that the
// staging folder lands beside the real file.
std::expected<filePath, error> resolvedProgramFile() {
  const auto own = programFilePath();
  if (!own) return std::unexpected(own.error());
  const fileHandle file(CreateFileW(wide(*own).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return lastError("CreateFileW");
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file.get(), path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
    if (length == 0) return lastError("GetFinalPathNameByHandleW");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);  // the size it needs, terminating zero included
  }
  // "\\?\C:\..." and "\\?\UNC\server\..." back to the usual forms.
  if (path.starts_with(LR"(\\?\UNC\)")) {
    path.replace(0, 8, LR"(\\)");
  } else if (path.starts_with(LR"(\\?\)")) {
    path.erase(0, 4);
  }
  return filePath(path);
}

}  // namespace

std::expected<void, error> updatePrivateFolder(const filePath& path) {
  if (auto parents = makeFolders(path.parent_path()); !parents) return parents;
  auto made = makeNewFolder(path, fileAccess::ownerOnly);
  if (!made && made.error().kind == errorKind::exists) return {};
  return made;
}

namespace {

// A new folder named ".kestro-update-" and a random number in `parent`, for
// the current user alone.
std::expected<filePath, error> makeStage(const filePath& parent) {
  std::random_device random;
  // A taken name draws another number; a hundred taken in a row is no chance.
  std::expected<void, error> made;
  for (int attempt = 0; attempt < 100; ++attempt) {
    filePath stage = parent / pathFromUtf8(updateStageName(static_cast<std::uint32_t>(random())));
    made = makeNewFolder(stage, fileAccess::ownerOnly);
    if (made) return stage;
    if (made.error().kind != errorKind::exists) break;
  }
  return std::unexpected(made.error());
}

// The package a command asks for: the one held inside the program, or a file
// the user picks; an empty package when the user cancelled the dialog.
std::expected<std::string, error> choosePackage(HWND owner, bool rollback, bool builtIn, int lang) {
  if (builtIn) return builtinRollbackPackage();
  const auto picked = updatePick(owner, rollback, lang);
  if (!picked) return std::unexpected(picked.error());
  if (picked->empty()) return std::string();
  return loadUpdate(*picked);
}

}  // namespace

// --- File checks ---------------------------------------------------------------

bool updateOrdinary(const filePath& path, bool folder) {
  // Opened as the entry itself, never what a link points to.
  const fileHandle entry(CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry || GetFileType(entry.get()) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(entry.get(), &info)) return false;
  const DWORD kinds = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  if (info.dwFileAttributes & kinds) return false;
  if (((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != folder) return false;
  // Asked once more by name: a junction or other reparse point anywhere the
  // handle did not show one is refused too.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool updateSafeDir(const filePath& path) {
  return updateOrdinary(path, true);
}

std::expected<std::string, error> updateReadImage(const filePath& path) {
  if (!updateOrdinary(path, false)) return fail("EXE недоступен или указывает на другой файл");
  const fileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return lastError("CreateFileW");
  // One byte over the limit tells an oversized file without reading it all.
  constexpr std::size_t kReadLimit = kPackageLimit + 1;
  std::string bytes(kReadLimit, '\0');
  std::size_t filled = 0;
  while (filled < kReadLimit) {
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data() + filled, static_cast<DWORD>(kReadLimit - filled), &read,
                  nullptr)) {
      return lastError("ReadFile");
    }
    if (read == 0) break;
    filled += read;
  }
  bytes.resize(filled);
  if (bytes.size() > kPackageLimit || !validUpdateEXE(bytes)) {
    return fail("некорректный или слишком большой EXE");
  }
  return bytes;
}

std::expected<void, error> updateWrite(const filePath& path, std::string_view bytes) {
  return writeNewFile(path, bytes, fileAccess::ownerOnly);
}

std::expected<void, error> updateCopy(const filePath& source, const filePath& target) {
  const auto image = updateReadImage(source);
  if (!image) return std::unexpected(image.error());
  return updateWrite(target, *image);
}

void updateClean(const filePath& stage) {
  if (!validUpdateStage(utf8(stage.filename())) || !updateSafeDir(stage)) return;
  for (const wchar_t* name : {kPackageFile, kVerifiedFile, kWorkerFile, kBackupFile}) {
    DeleteFileW((stage / name).c_str());
  }
  RemoveDirectoryW(stage.c_str());  // stays when anything else is inside
}

// --- The installer -------------------------------------------------------------

int updateMessage(HWND owner, std::string_view text, UINT flags) {
  const std::optional<std::wstring> body = updateWide(text);
  return MessageBoxW(owner, body ? body->c_str() : nullptr, kMessageTitle, flags);
}

std::expected<filePath, error> updatePick(HWND owner, bool rollback, int lang) {
  const std::wstring title = wide(tr(rollback ? kPickRollback : kPickUpdate, lang));
  static constexpr wchar_t kFilter[] =
      L"Обновление Кестро Tray (*.kestroupdate)\0*.kestroupdate\0";  // and the closing NUL
  constexpr DWORD kFileBuffer = 32768;
  std::wstring file(kFileBuffer, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = kFilter;
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = kFileBuffer;
  dialog.lpstrTitle = title.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  dialog.lpstrDefExt = L"kestroupdate";
  const fileDialogCalls& calls = fileDialog();
  if (!calls.open || !calls.lastError)
    return std::unexpected(win32Error("LoadLibraryExW", calls.failure));
  if (calls.open(&dialog)) {
    file.resize(file.find(L'\0'));
    return filePath(file);
  }
  const DWORD code = calls.lastError();
  if (code == 0) return filePath();  // cancelled
  char text[64];
  std::snprintf(text, sizeof text, "выбор файла не открылся (код 0x%lX)",
                static_cast<unsigned long>(code));
  return fail(text);
}

std::expected<void, error> updateLaunch(std::string_view package, bool tray, bool rollback) {
  const auto program = resolvedProgramFile();
  if (!program) return std::unexpected(program.error());
  const std::string name = utf8(program->filename());
  if (!validUpdateName(name)) return fail("не удалось определить имя программы");
  const auto stage = makeStage(program->parent_path());
  if (!stage) return std::unexpected(stage.error());

  const filePath worker = *stage / kWorkerFile;
  auto prepared = updateCopy(*program, worker);
  if (prepared) prepared = updateWrite(*stage / kPackageFile, package);
  if (prepared) {
    prepared =
        updateStart(worker, updateWorkerCommand(rollback, GetCurrentProcessId(), name, tray));
  }
  if (!prepared) updateClean(*stage);
  return prepared;
}

bool installUpdate(shell& s, bool tray, bool rollback, bool builtIn) {
  const modalScope modal(s);
  const HWND owner = s.mainWindow;
  const int lang = s.app.lang();
  const auto warn = [&](const std::string& text) {
    updateMessage(owner, text, kUpdateWarning);
    return false;
  };

  const auto package = choosePackage(owner, rollback, builtIn, lang);
  if (!package) return warn(std::string(tr(kOpenFailed, lang)) + package.error().text);
  if (package->empty()) return false;  // the dialog was cancelled
  const auto verified = verifyReleaseDirection(*package, rollback);
  if (!verified) return warn(verified.error().text);

  const std::string question = withValues(tr(rollback ? kAskRollback : kAskUpdate, lang),
                                          build::version, verified->version.text()) +
                               "\n\n" +
                               std::string(tr(rollback ? kRollbackRestart : kUpdateRestart, lang));
  if (updateMessage(owner, question, kUpdateQuestion) != IDYES) return false;

  if (rollback) {
    if (auto saved = saveRollbackSettings(s.app.appPrefs); !saved) {
      return warn(std::string(tr(kBackupFailed, lang)) + "\n" + saved.error().text);
    }
  }
  if (auto launched = updateLaunch(*package, tray, rollback); !launched) {
    return warn(std::string(tr(kLaunchFailed, lang)) + launched.error().text);
  }
  return true;
}

// --- The worker ----------------------------------------------------------------

bool updateWorkerMain(processArgs args) {
  if (!isUpdateWorker(args)) return false;
  const workerArgs worker = updateWorkerArgs(args);
  if (!worker.run) return true;
  if (auto done = updateWorker(worker.pid, worker.programName, worker.mode, worker.rollback);
      !done) {
    updateMessage(nullptr, "Обновление не завершено: " + done.error().text, kUpdateWarning);
  }
  return true;
}

std::expected<void, error> updateWorker(std::int64_t pid, std::string_view programName,
                                        std::string_view mode, bool rollback) {
  const auto own = programFilePath();  // as started: a link is not followed
  if (!own) return std::unexpected(own.error());
  const filePath self = pathFromUtf8(*own);
  const filePath stage = self.parent_path();

  // The worker runs only as the installer left it: under its own name, in a
  // staging folder, told to replace a program file beside that folder.
  if (!equalsIgnoringAsciiCase(utf8(self.filename()), utf8(kWorkerFile)) ||
      !validUpdateStage(utf8(stage.filename())) || !updateSafeDir(stage) ||
      !validUpdateName(programName)) {
    return fail("неверная папка или имя обновляемой программы");
  }
  const auto selfImage = updateReadImage(self);
  if (!selfImage || selfImage->find(ownReleaseMarker) == std::string::npos) {
    return fail("не удалось подтвердить происхождение помощника обновления");
  }
  if (auto waited = updateWaitPID(pid, 20s); !waited) return waited;

  // The program file must still be the one this worker was copied from.
  const filePath program = stage.parent_path() / pathFromUtf8(programName);
  const auto oldImage = updateReadImage(program);
  if (!oldImage || *oldImage != *selfImage) {
    return fail("целевой EXE не совпадает с исходным «Кестро»; замена отменена");
  }

  const std::vector<std::string> restart =
      updateRestartArgs(utf8(stage), GetCurrentProcessId(), mode);
  const filePath verified = stage / kVerifiedFile;
  const filePath backup = stage / kBackupFile;
  auto staged = [&]() -> std::expected<void, error> {
    const auto package = loadUpdate(stage / kPackageFile);
    if (!package) return std::unexpected(package.error());
    const auto checked = verifyReleaseDirection(*package, rollback);
    if (!checked) return std::unexpected(checked.error());
    if (auto written = updateWrite(verified, checked->image); !written) return written;
    return updateWrite(backup, *oldImage);
  }();
  const workerSteps steps{[&](stagedFile which) {
                            return updateReplace(which == stagedFile::verified ? verified : backup,
                                                 program);
                          },
                          [&] { return updateStart(program, restart); }};
  return updateFinish(std::move(staged), steps, utf8(backup));
}

std::expected<void, error> updateWaitPID(std::int64_t pid, std::chrono::milliseconds timeout) {
  // Process ids are 32-bit: a larger number would name another process.
  if (pid < 1 || pid > std::numeric_limits<DWORD>::max()) {
    return fail("неверный идентификатор процесса обновления");
  }
  const ownedHandle process(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (!process) {
    // No such process: it has ended already.
    if (GetLastError() == ERROR_INVALID_PARAMETER) return {};
    return lastError("OpenProcess");
  }
  const auto limit = static_cast<DWORD>(
      std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INFINITE - 1));
  switch (WaitForSingleObject(process.get(), limit)) {
    case WAIT_OBJECT_0:
      return {};
    case WAIT_TIMEOUT:
      return fail("старая программа не закрылась. Закрой её и повтори обновление");
    default:
      return lastError("WaitForSingleObject");
  }
}

std::expected<void, error> updateReplace(const filePath& source, const filePath& target) {
  // A program that has just ended can hold its file a moment longer than its
  // process counts as running (Windows and Wine both close the image after
  // the exit is signalled): a refusal is tried again for up to two seconds.
  constexpr int kAttempts = 20;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      // The moved file brings the staging folder's owner-only list along;
      // the program file takes its folder's again, so that whoever could
      // start the program before still can. Failing that, the file is in
      // place all the same and only its owner may start it.
      (void)inheritFolderAccess(target);
      return {};
    }
    const DWORD code = GetLastError();
    if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || attempt == kAttempts) {
      return std::unexpected(win32Error("MoveFileExW", code));
    }
    Sleep(100);
  }
}

std::expected<void, error> updateStart(const filePath& program, std::span<const std::string> args) {
  std::wstring line = wide(windowsCommandLine(utf8(program), args));
  const std::wstring folder = program.parent_path().native();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.c_str(), &startup, &started)) {
    return lastError("CreateProcessW");
  }
  // Nothing waits for it.
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return {};
}

void updateCleanupAfterStart(processArgs args) {
  const cleanupArgs cleanup = updateCleanupArgs(args);
  if (!cleanup.found) return;
  const auto own = programFilePath();
  if (!own) return;
  const filePath stage = pathFromUtf8(*own).parent_path() / pathFromUtf8(cleanup.stage);
  std::thread([stage, pid = cleanup.pid] {
    nameThisThread("Kestro update cleanup");
    if (updateWaitPID(pid, 15s)) updateClean(stage);
  }).detach();
}

}  // namespace kestro::win
