#pragma once
// The settings folder and whole-file reads and writes in it, whose failures
// are silent: the caller keeps its state in memory and tries again next
// time. And the one maker of new files and folders, for the current user
// alone where asked, whose failures are reported.

#include <expected>
#include <string>
#include <string_view>

#include "error.hpp"
#include "file_path.hpp"

namespace kestro {

// AppData (the name matched in any letter case) joined with "KestroTray";
// empty when AppData is unset or empty. Computed on every call.
filePath settingsDir();

// Writes the whole file `fileName` (a bare name) in the settings folder,
// creating the folder on first use. The bytes go to a fresh temporary file
// that is renamed over the old one, so a reader never sees half a file. A
// read-only file is left as it is.
void persist(std::string_view fileName, std::string_view bytes);

// The whole file `fileName` of the settings folder; "" when there is no
// folder, no such file, or it cannot be read.
std::string restore(std::string_view fileName);

// A path as UTF-8 text, for messages.
std::string utf8Path(const filePath& path);
// "<call> <path>: <the system's text for errno `code`>".
error fileError(std::string_view call, const filePath& path, int code);

enum class fileAccess {
  inherited,  // as the folder passes on to what is made in it
  ownerOnly,  // the current user alone: 0600 and 0700 natively, on Windows an
              // access list holding that user alone, which takes nothing
              // from the folder and which a folder passes on
};

// Creates the file `path`, which must not exist yet, writes all of `bytes`
// and flushes them to the disk. A taken name gives an error of kind
// `exists`; any other failure removes the file again. Errors natively are
// "create <path>: ..." and "write <path>: ...", on Windows the system's text
// with the failing call.
[[nodiscard]] std::expected<void, error> writeNewFile(const filePath& path, std::string_view bytes,
                                                      fileAccess access);

// Creates the folder `path` in an existing parent; a taken name gives an
// error of kind `exists`. Errors natively are "mkdir <path>: ...".
[[nodiscard]] std::expected<void, error> makeNewFolder(const filePath& path, fileAccess access);

// A UTF-8 text as a path (wide on Windows, so that any user name works).
filePath pathFromUtf8(std::string_view text);

// What lies at a path, the entry itself: a link is `other`, never what it
// points to.
enum class entryKind { missing, regular, folder, other };
// `missing` only where the system says nothing has that name; any other
// failure to look is an error ("stat <path>: ..." natively, the system's
// text with the failing call on Windows).
[[nodiscard]] std::expected<entryKind, error> entryAt(const filePath& path);

// Creates the folder `path` and any parents it lacks, as the folder passes
// on; a folder that is already there is no error.
[[nodiscard]] std::expected<void, error> makeFolders(const filePath& path);

// The whole of the file `path` (links followed); an error when it is no
// regular file or cannot be read.
[[nodiscard]] std::expected<std::string, error> readWholeFile(const filePath& path);

// Moves the file `from` to `to`, replacing a file there.
[[nodiscard]] std::expected<void, error> replaceFile(const filePath& from, const filePath& to);
// Removes the file `path`, if it can.
void removeFile(const filePath& path);
// Whether `path` is a file its owner may not write (the user's way to
// protect it).
[[nodiscard]] bool readOnlyFile(const filePath& path);

}  // namespace kestro
