#pragma once
// Online updates: the release site's feed and packages, fetched and checked
// on a background task, and every decision of the update policy that needs
// no window. The window thread owns one onlineState; the Win32 side shows
// the menus, messages and balloons these functions describe and runs the
// tasks they hand out.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downloads.hpp"
#include "error.hpp"
#include "file_path.hpp"
#include "http.hpp"
#include "settings.hpp"
#include "time.hpp"
#include "update.hpp"

namespace kestro {

// --- The release feed --------------------------------------------------------

inline constexpr std::size_t kReleaseFeedLimit = 16'384;
inline constexpr std::size_t kReleaseNotesLimit = 2'048;
inline constexpr std::int64_t kSmallestReleasePackage = 148;
inline constexpr std::chrono::seconds kReleaseTimeout{90};

// The release site's description of its current Windows release. All fields
// empty: no newer release.
struct releaseFeed {
  std::int64_t Schema = 0;
  std::string Version;  // as the feed writes it ("3.2" stays "3.2")
  std::string URL;
  std::int64_t Size = 0;
  std::string SHA256;  // 64 hex digits, either case
  std::string Notes;
  friend bool operator==(const releaseFeed&, const releaseFeed&) = default;
};

// "https://" + releaseSiteHost + "/updates/windows.json"
std::string releaseFeedAddress();
// The package of `version`, written exactly as the feed writes it.
std::string releasePackageAddress(std::string_view version);

struct releaseFound {
  releaseFeed feed;
  updateVersion version;
};

// The feed as the site wrote it, with every rule checked but the version's
// age: one JSON object of known keys (matched ignoring case) and nothing
// after it but white space, a valid version label, schema 1, notes of at
// most 2,048 bytes, a SHA-256 of 32 bytes, a size the package format allows
// and the package address of the version. Any failure: "invalid Windows
// release metadata".
[[nodiscard]] std::expected<releaseFound, error> readReleaseFeed(std::string_view body);

// readReleaseFeed, then the feed and its version when it is newer than
// `running`, else an empty feed and `running`.
[[nodiscard]] std::expected<releaseFound, error> parseReleaseFeed(std::string_view body,
                                                                  updateVersion running);

// The SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256Sum(std::string_view bytes);

// How a package's signature and version are read: verifyRelease in the
// program, the same with a test key in tests.
using verifyOperation = std::function<std::expected<verifiedUpdate, error>(std::string_view)>;

// The downloaded bytes are the feed's release: its size and SHA-256 ("release
// SHA-256 or size does not match"), then its signature and the version in its
// header ("invalid release signature or version").
[[nodiscard]] std::expected<void, error> checkOnlinePackage(std::string_view bytes,
                                                            const verifyOperation& verify,
                                                            const releaseFeed& feed);

// One GET from the release site: 90 s for the whole request, no compression,
// redirects returned (and refused). A status other than 200, an announced
// length above `largest` or other than `exact` (0: any), or a content
// encoding other than "identity": "unexpected release response". A body
// longer than `largest` or other than `exact`: "invalid release file size".
// Transport errors and cancellation come back unchanged.
[[nodiscard]] std::expected<std::string, error> fetchReleaseBytes(httpClient& client,
                                                                  const cancelHandle& cancel,
                                                                  const std::string& url,
                                                                  std::size_t largest,
                                                                  std::size_t exact);

// The feed, checked against the running version: empty when there is no
// newer release.
[[nodiscard]] std::expected<releaseFeed, error> fetchOnlineRelease(httpClient& client,
                                                                   const cancelHandle& cancel);

// The package of a release newer than the running version, checked with
// verifyRelease. A feed that does not describe one: "invalid release
// download", and nothing is fetched.
[[nodiscard]] std::expected<std::string, error> downloadOnlinePackage(httpClient& client,
                                                                      const cancelHandle& cancel,
                                                                      const releaseFeed& feed);

// --- The policy --------------------------------------------------------------

bool valid(releasePolicy policy);
// Looks for releases by itself.
bool checks(releasePolicy policy);
// Downloads a release it found by itself.
bool downloads(releasePolicy policy);
// The policy's menu label in language `lang`.
std::string_view onlinePolicyLabel(releasePolicy policy, int lang);

inline constexpr std::chrono::seconds kFirstReleaseCheck{30};  // after program start
inline constexpr std::chrono::hours kReleaseCheckInterval{24};
inline constexpr std::chrono::hours kReleaseRetry{1};         // after a failure
inline constexpr std::chrono::seconds kAutoInstallDelay{30};  // after a download or policy change
inline constexpr std::size_t kOnlineResultsCapacity = 8;

// What a background task hands to the window thread.
struct onlineResult {
  std::uint64_t ticket = 0;
  releaseFeed feed;  // a check: the feed found; a download: the release downloaded
  std::string data;  // a download: the verified package
  // What the task did; the window thread goes by what it asked for.
  bool downloading = false;
  std::optional<error> err;
};

// The online update state of the window thread. It starts anew with every
// program start; the caller sets nextReleaseCheck to start + kFirstReleaseCheck.
struct onlineState {
  releaseFeed knownRelease;       // the last release found newer than this one
  std::string downloadedPackage;  // its package, once downloaded
  instant nextReleaseCheck = kNoTime;
  instant nextAutoInstall = kNoTime;  // kNoTime: no automatic install
  downloadTicket download;            // of the running task
  bool onlineInteractive = false;     // the running task was asked for by the user
  bool onlineDownloading = false;     // the running task downloads a package
  bool downloadFailed = false;        // no automatic download until a check succeeds
  bool autoInstallTried = false;      // for the present package
};

// A background task runs.
bool onlineBusy(const onlineState& state);

// --- Tasks and their results -------------------------------------------------

// Everything a background task gets; it touches nothing else.
struct onlineJob {
  std::uint64_t ticket = 0;
  releaseFeed release;  // a copy of knownRelease
  bool download = false;
  cancelHandle cancel;
};

// Registers a new task, unless one runs: keeps the interactive and download
// flags, and begins the state's download ticket.
[[nodiscard]] std::optional<onlineJob> beginOnlineUpdate(onlineState& state, bool interactive,
                                                         bool download);

// The task's work: the release's package for a download, else the feed.
// `client` is the task's own; the task closes its idle connections after.
onlineResult runOnlineJob(httpClient& client, const onlineJob& job);

// Cancels the running task, if any; its result will be dropped.
void abandonOnlineTask(onlineState& state);

// A message box: its text and MessageBox flags.
struct onlineMessage {
  std::string text;
  unsigned flags = 0;
  friend bool operator==(const onlineMessage&, const onlineMessage&) = default;
};
inline constexpr unsigned kOnlineQuestion = 0x124;  // MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
inline constexpr unsigned kOnlineWarning = 0x30;    // MB_ICONWARNING
inline constexpr unsigned kOnlineInfo = 0x40;       // MB_ICONINFORMATION

// What the window thread does after taking a result.
struct onlineOutcome {
  bool accepted = false;                // false: the result was stale and nothing changed
  bool apply = false;                   // an interactive download arrived: onlineApply(interactive)
  bool notify = false;                  // the release's balloon is due
  std::optional<onlineMessage> dialog;  // onlineDialog
};

// Takes one task result (message 0x8005). Failures put the next check an
// hour ahead; a download keeps its package and allows an automatic install
// 30 s later; a check sets the known release (a different one drops the
// package and the "tried" flag) and puts the next check a day ahead.
[[nodiscard]] onlineOutcome acceptOnlineUpdate(onlineState& state, onlineResult result, instant now,
                                               int lang);

// --- Commands ----------------------------------------------------------------

// Menu commands 30..33 choose policy `value` (command − 30). A value above 3
// or the current policy changes nothing; so does policy 2 when
// `confirmAutomatic` (asking onlineAutoInstallQuestion) says no. Otherwise
// stores the policy in `policy`, abandons a running task, clears the flags and
// makes a check due now; policy 3 forgets the known release and its package.
// True: the caller saves the preferences.
[[nodiscard]] bool setOnlinePolicy(onlineState& state, releasePolicy& policy, int value,
                                   instant now, const std::function<bool()>& confirmAutomatic);

// Command 14 with a known release: install the package when one is present,
// else download it first (interactive). Nothing without a known release.
enum class onlineCommand { none, apply, download };
onlineCommand onlineInstallCommand(const onlineState& state);

// --- Notifying ---------------------------------------------------------------

struct onlineBalloon {
  std::string title;
  std::string info;
  friend bool operator==(const onlineBalloon&, const onlineBalloon&) = default;
};
// The balloon for the known release, when one is due: the tray icon is shown
// and the release's version is not the last one announced. Once shown, the
// caller stores its version as `lastReleaseNotice` and saves the preferences.
std::optional<onlineBalloon> onlineNotice(const onlineState& state, bool trayIconShown,
                                          std::string_view lastReleaseNotice, int lang);

// --- Installing --------------------------------------------------------------

// A package waits for the known release.
bool applyReady(const onlineState& state);

// The check before installing: checkOnlinePackage of the downloaded package
// against the known release. On failure the package is thrown away, automatic
// downloads stop until the next check and a check follows in an hour; an
// interactive caller then shows onlineSignatureFailedMessage.
[[nodiscard]] bool checkBeforeInstall(onlineState& state, const verifyOperation& verify,
                                      instant now);

// True exactly when policy 2 may install a package by itself now: one waits
// untried, the widget is hidden, nothing modal is open and the delay after
// its download has passed.
bool canAutoApply(releasePolicy policy, bool packageWaitsUntried, bool widgetVisible,
                  bool modalOpen, instant nextAutoInstall, instant now);

inline constexpr std::string_view kAutomaticUpdatesFolder = "automatic-updates";
// "<major>.<minor>.<patch>.attempt" of a version label; "" when it is not one.
std::string attemptMarkerName(std::string_view version);
// The marker's contents: the moment in UTC, whole seconds, and a line break.
std::string attemptMarkerText(instant now);

// The operations of other parts an automatic install goes through.
struct automaticInstallSteps {
  // Creates the folder and its parents, for the owner only.
  std::function<bool(const filePath&)> createFolder;
  // An ordinary folder, no link or reparse point (updateSafeDir).
  std::function<bool(const filePath&)> safeFolder;
  // Backs up the settings (saveRollbackSettings).
  std::function<bool()> saveRollbackSettings;
  // Writes a file whole (updateWrite).
  std::function<bool(const filePath&, std::string_view)> writeFile;
};

// Before an automatic install: marks the package as tried, then needs a valid
// version and a settings folder, the folder "automatic-updates" in it, no
// marker of this version there (each version is installed automatically at
// most once, ever), a settings backup, and the marker written. False: the
// install is off, silently.
[[nodiscard]] bool prepareAutomaticInstall(onlineState& state, const filePath& settingsFolder,
                                           instant now, const automaticInstallSteps& steps);

// The installer could not be started: no automatic try for an hour.
void launchFailed(onlineState& state, instant now);

// --- The tick ----------------------------------------------------------------

// What one tick of the 5-second timer does, in this order.
struct onlineTickPlan {
  bool apply = false;     // onlineApply (automatic), and nothing else
  bool check = false;     // beginOnlineUpdate (automatic, check)
  bool notify = false;    // the tick is free for the release's balloon
  bool download = false;  // then beginOnlineUpdate (automatic, download)
  friend bool operator==(const onlineTickPlan&, const onlineTickPlan&) = default;
};
onlineTickPlan onlineTick(const onlineState& state, releasePolicy policy, bool widgetVisible,
                          bool modalOpen, instant now);

// --- Texts -------------------------------------------------------------------

onlineMessage onlineAutoInstallQuestion(int lang);
onlineMessage onlineFailedMessage(int lang);
onlineMessage onlineAvailableMessage(std::string_view version, int lang);
onlineMessage onlineLatestMessage(int lang);
onlineMessage onlineSignatureFailedMessage(int lang);
onlineMessage onlineInstallQuestion(std::string_view version, int lang);
onlineMessage onlineLaunchFailedMessage(std::string_view problem, int lang);

}  // namespace kestro
