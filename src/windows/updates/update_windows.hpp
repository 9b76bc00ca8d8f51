#pragma once
// Installing a signed package: the running program checks it, asks the user,
// and hands it to a worker, a copy of itself in a staging folder beside the
// program file, which replaces the program file once the program has ended
// and starts the new version. Also the file checks both sides share.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "file_path.hpp"
#include "launch.hpp"
#include "shell_windows.hpp"

namespace kestro::win {

// --- File checks -------------------------------------------------------------

// An existing file (or, with `folder`, folder) that is neither a link nor
// any other reparse point, nor a device.
bool updateOrdinary(const filePath& path, bool folder);
bool updateSafeDir(const filePath& path);
// The bytes of an ordinary file of at most 32 MiB holding a Windows x64
// program.
[[nodiscard]] std::expected<std::string, error> updateReadImage(const filePath& path);

// Creates the folder `path` (and its missing parents) for the current user
// alone; an existing folder is left as it is.
[[nodiscard]] std::expected<void, error> updatePrivateFolder(const filePath& path);
// Creates `path`, which must not exist yet, and writes `bytes` through to the
// disk; a file left half-written is deleted again.
[[nodiscard]] std::expected<void, error> updateWrite(const filePath& path, std::string_view bytes);
// Copies a program image that passes updateReadImage.
[[nodiscard]] std::expected<void, error> updateCopy(const filePath& source, const filePath& target);
// Removes a staging folder and the hand-off's files in it; any other folder,
// and anything else in it, is left alone.
void updateClean(const filePath& stage);

// --- The installer -----------------------------------------------------------

inline constexpr UINT kUpdateWarning = MB_ICONWARNING;
inline constexpr UINT kUpdateNote = MB_ICONINFORMATION;
// Yes or No, No being the default.
inline constexpr UINT kUpdateQuestion = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;

// A message box of the update road (its own title in every language); the
// button that closed it.
int updateMessage(HWND owner, std::string_view text, UINT flags);

// The package file the user picks; an empty path when the dialog was cancelled.
[[nodiscard]] std::expected<filePath, error> updatePick(HWND owner, bool rollback, int lang);

// Prepares a staging folder beside the program file with the worker and the
// package, and starts the worker; the program must end next. A failure
// leaves no staging folder behind.
[[nodiscard]] std::expected<void, error> updateLaunch(std::string_view package, bool tray,
                                                      bool rollback);

// Gets a package (picked by the user, or the one held inside the program),
// checks it, asks, and hands it over. True when the worker has been started
// and the program must end; every failure has been shown.
bool installUpdate(shell& s, bool tray, bool rollback, bool builtIn);

// --- The worker --------------------------------------------------------------

// True when this process was started as the worker: the work is done (and
// any failure shown) by the time it returns, and the process must end.
bool updateWorkerMain(processArgs args);

[[nodiscard]] std::expected<void, error> updateWorker(std::int64_t pid,
                                                      std::string_view programName,
                                                      std::string_view mode, bool rollback);
// Waits until process `pid` has ended; one that is gone already counts.
[[nodiscard]] std::expected<void, error> updateWaitPID(std::int64_t pid,
                                                       std::chrono::milliseconds timeout);
// Moves `source` over `target`, through to the disk.
[[nodiscard]] std::expected<void, error> updateReplace(const filePath& source,
                                                       const filePath& target);
// Starts `program` in its own folder and lets it go.
[[nodiscard]] std::expected<void, error> updateStart(const filePath& program,
                                                     std::span<const std::string> args);

// In a program started by the worker: removes the staging folder in the
// background once the worker has ended. Anything else does nothing.
void updateCleanupAfterStart(processArgs args);

}  // namespace kestro::win
