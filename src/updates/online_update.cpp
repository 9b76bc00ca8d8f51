/*
 * Finds, downloads and prepares new releases, and decides when each step is due. onlineTick or a
 * command picks a step, beginOnlineUpdate turns it into a job, runOnlineJob does the network work
 * without touching the state, and acceptOnlineUpdate folds the result back in. The onlineState
 * they share holds the known release, its package, the retry times and the flags. An empty Version
 * in the known release means there is nothing newer. A package is checked after the download and
 * can be checked again by checkBeforeInstall.
 */
#include "online_update.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <utility>

#include "build_config.hpp"
#include "bytes.hpp"
#include "json.hpp"
#include "sodium_ready.hpp"
#include "storage.hpp"
#include "text.hpp"

namespace kestro {

namespace {

constexpr std::string_view kBadMetadata = "invalid Windows release metadata";
constexpr std::string_view kUnexpectedResponse = "unexpected release response";
constexpr std::string_view kBadFileSize = "invalid release file size";
constexpr std::string_view kBadDownload = "invalid release download";
constexpr std::string_view kHashMismatch = "release SHA-256 or size does not match";
constexpr std::string_view kBadSignature = "invalid release signature or version";

// Both ends are allowed. The cast keeps the upper comparison signed, as the feed's size may be
// negative.
bool packageSizeAllowed(std::int64_t size) {
  return size >= kSmallestReleasePackage && size <= static_cast<std::int64_t>(kPackageLimit);
}

// --- Reading the feed ---

// Key names are compared as Unicode simple case folding does: besides ASCII
// letters, the long s (U+017F) folds to "s" and the Kelvin sign (U+212A) to
// "k", so "ſize" names the size as "SIZE" does.
std::string foldKey(std::string_view key) {
  // Each special letter takes several bytes, so i is moved past the extra ones and the loop's own
  // step does the rest. For "ſize" the first pass writes "s" and moves i to 2, where "ize"
  // follows.
  std::string out;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (key.substr(i, 2) == "\xC5\xBF") {
      out += 's';
      i += 1;
    } else if (key.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
    } else {
      out += asciiLower(key[i]);
    }
  }
  return out;
}

// Only the written key is folded, so the names in kFeedKeys must be in lower case already or they
// would match nothing.
bool sameFoldedKey(std::string_view written, std::string_view name) {
  return foldKey(written) == name;
}

constexpr jsonKey kFeedKeys[] = {
    jsonField<&releaseFeed::Schema>("schema"), jsonField<&releaseFeed::Version>("version"),
    jsonField<&releaseFeed::URL>("url"),       jsonField<&releaseFeed::Size>("size"),
    jsonField<&releaseFeed::SHA256>("sha256"), jsonField<&releaseFeed::Notes>("notes"),
};

// One object of known keys with values of their types, and nothing else: no
// nesting, no unknown key, not null. A null value leaves its field as it is.
std::optional<releaseFeed> decodeFeed(std::string_view body) {
  // The JSON library would skip a byte order mark; a feed has none.
  if (body.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  // A field given as null keeps its default from here, so a feed that decodes is not yet a valid
  // one; readReleaseFeed checks the values.
  releaseFeed feed;
  const jsonRules strict{.skipUnknownKeys = false, .nullDocument = false, .sameKey = sameFoldedKey};
  if (!readJson<kFeedKeys>(body, feed, strict)) return std::nullopt;
  return feed;
}

// --- Texts ---

onlineMessage message(const triple& text, int lang, unsigned flags) {
  return {std::string(tr(text, lang)), flags};
}

// The text with its one "%s" replaced.
onlineMessage withVersion(const triple& text, std::string_view version, int lang, unsigned flags) {
  std::string out(tr(text, lang));
  // Only the first "%s" is replaced, and a text without one is left unchanged.
  if (const auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, version);
  return {std::move(out), flags};
}

}  // namespace

// --- The release feed --------------------------------------------------------

std::string releaseFeedAddress() {
  return "https://" + std::string(build::releaseSiteHost) + "/updates/windows.json";
}

// For version "3.2.0" the path ends in "KestroTray-3.2.0.kestroupdate". The feed's URL must equal
// this address exactly, so a change of the naming here has to go along with the published feed.
std::string releasePackageAddress(std::string_view version) {
  return "https://" + std::string(build::releaseSiteHost) + "/downloads/KestroTray-" +
         std::string(version) + ".kestroupdate";
}

// Limits the body before parsing it, then checks the fields as a whole. Each failure gives the
// same message, so the caller cannot tell which check refused the feed.
std::expected<releaseFound, error> readReleaseFeed(std::string_view body) {
  if (body.empty() || body.size() > kReleaseFeedLimit) return fail(std::string(kBadMetadata));
  auto feed = decodeFeed(body);
  if (!feed) return fail(std::string(kBadMetadata));
  const versionLabel label = readVersionLabel(feed->Version);
  // A SHA-256 digest has 32 bytes, hence 64 hex digits; upper and lower case both pass.
  const bool hashDecodes =
      feed->SHA256.size() == 64 && std::ranges::all_of(feed->SHA256, isHexDigit);
  // The URL is compared with the address built from the version, so a feed cannot send the
  // download to another host or path.
  if (!label.valid || feed->Schema != 1 || feed->Notes.size() > kReleaseNotesLimit ||
      !hashDecodes || !packageSizeAllowed(feed->Size) ||
      feed->URL != releasePackageAddress(feed->Version)) {
    return fail(std::string(kBadMetadata));
  }
  return releaseFound{std::move(*feed), label.version};
}

// A valid feed that is not newer than `running` is a success, not an error: it comes back with an
// empty feed, and the empty Version tells later steps there is nothing to offer.
std::expected<releaseFound, error> parseReleaseFeed(std::string_view body, updateVersion running) {
  auto found = readReleaseFeed(body);
  if (!found) return found;
  if (!newerThan(found->version, running)) return releaseFound{{}, running};
  return found;
}

std::string sha256Sum(std::string_view bytes) {
  (void)sodiumReady();
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
  return hexText(digest);
}

// The order goes from cheap to costly: the size first, then the hash, then the signature through
// `verify`. Last, the version inside the package must equal the announced one, so a properly
// signed package of another release is refused too.
std::expected<void, error> checkOnlinePackage(std::string_view bytes, const verifyOperation& verify,
                                              const releaseFeed& feed) {
  // The sign is tested before the cast, since −1 would become the largest 64-bit number.
  const bool sizeMatches = feed.Size >= 0 && static_cast<std::uint64_t>(feed.Size) == bytes.size();
  // Letter case is ignored because the feed may write its hash in either case.
  if (!sizeMatches || !equalsIgnoringAsciiCase(sha256Sum(bytes), feed.SHA256)) {
    return fail(std::string(kHashMismatch));
  }
  const auto verified = verify(bytes);
  const versionLabel label = readVersionLabel(feed.Version);
  if (!verified || !label.valid || label.version != verified->version) {
    return fail(std::string(kBadSignature));
  }
  return {};
}

// `largest` caps the body, and `exact` also demands that very length unless it is 0. The feed is
// fetched with a cap only, a package with both set to its announced size.
std::expected<std::string, error> fetchReleaseBytes(httpClient& client, const cancelHandle& cancel,
                                                    const std::string& url, std::size_t largest,
                                                    std::size_t exact) {
  httpRequest request;
  request.url = url;
  request.headers = {{"Cache-Control", "no-cache"},
                     {"User-Agent", "KestroTray/" + std::string(build::version)}};
  request.timeout = kReleaseTimeout;
  // With redirects off, a 3xx answer arrives as it is and fails the test for status 200 below.
  request.followRedirects = false;
  // The sizes and the hash in the feed are those of the plain bytes, so the body must not be
  // compressed on the way.
  request.compression = false;
  request.bodyLimit = largest;
  request.wantBody = [](int status) { return status == 200; };
  auto response = client.send(request, cancel);
  if (!response) return std::unexpected(std::move(response.error()));

  const std::string length = response->header("Content-Length");
  bool lengthRefused = false;
  // A missing length is accepted, as the body is measured later anyway. One that is present must
  // be readable and within the limits, so a wrong size is refused by the header too.
  if (!length.empty()) {
    const auto announced = readDecimal<std::uint64_t>(length);
    lengthRefused = !announced || *announced > largest || (exact != 0 && *announced != exact);
  }
  const std::string encoding = response->header("Content-Encoding");
  if (response->status != 200 || lengthRefused || (!encoding.empty() && encoding != "identity")) {
    return fail(std::string(kUnexpectedResponse));
  }
  // The client keeps at most one byte more than allowed.
  const std::size_t got = response->body.size();
  // The extra byte is what shows an oversized body: cut at exactly `largest`, it would look
  // complete.
  if (got > largest || (exact != 0 && got != exact)) return fail(std::string(kBadFileSize));
  return std::move(response->body);
}

// Success does not mean that an update exists. When the site has nothing newer, the feed returned
// is empty.
std::expected<releaseFeed, error> fetchOnlineRelease(httpClient& client,
                                                     const cancelHandle& cancel) {
  auto body = fetchReleaseBytes(client, cancel, releaseFeedAddress(), kReleaseFeedLimit, 0);
  if (!body) return std::unexpected(std::move(body.error()));
  auto found = parseReleaseFeed(*body, parseUpdateVersion(build::version));
  if (!found) return std::unexpected(std::move(found.error()));
  return std::move(found->feed);
}

// The version, address and size are tested again because the feed comes from the caller, not from
// a fresh parse. An empty feed fails here as well, before any request is sent.
std::expected<std::string, error> downloadOnlinePackage(httpClient& client,
                                                        const cancelHandle& cancel,
                                                        const releaseFeed& feed) {
  const versionLabel label = readVersionLabel(feed.Version);
  if (!label.valid || !newerThan(label.version, parseUpdateVersion(build::version)) ||
      feed.URL != releasePackageAddress(feed.Version) || !packageSizeAllowed(feed.Size)) {
    return fail(std::string(kBadDownload));
  }
  const auto size = static_cast<std::size_t>(feed.Size);
  // The size serves as both limit and exact length, so a shorter or longer body is an error.
  auto bytes = fetchReleaseBytes(client, cancel, feed.URL, size, size);
  if (!bytes) return bytes;
  // The bytes leave this function only after the size, hash, signature and version have passed.
  if (auto checked = checkOnlinePackage(*bytes, verifyRelease, feed); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return bytes;
}

// --- The policy --------------------------------------------------------------

namespace {

// A package of up to 32 MiB: clear() would keep its buffer for the life of
// the program.
void dropPackage(onlineState& state) {
  std::string().swap(state.downloadedPackage);
}

}  // namespace

// Relies on kPolicyManual being the highest policy number. A policy added above it would be
// refused here, and each value up to it needs a row in kLabels.
bool valid(releasePolicy policy) {
  return policy <= kPolicyManual;
}

// An unknown value counts as no checking, like the manual policy.
bool checks(releasePolicy policy) {
  return valid(policy) && policy != kPolicyManual;
}

bool downloads(releasePolicy policy) {
  return policy == kPolicyDownload || policy == kPolicyInstall;
}

std::string_view onlinePolicyLabel(releasePolicy policy, int lang) {
  static constexpr triple kLabels[] = {
      {"Уведомлять, скачивание вручную", "Сповіщати, завантаження вручну",
       "Notify; download manually"},
      {"Скачивать автоматически, установка вручную",
       "Завантажувати автоматично, встановлення вручну",
       "Download automatically; install manually"},
      {"Скачивать и устанавливать автоматически", "Завантажувати й встановлювати автоматично",
       "Download and install automatically"},
      {"Только ручная проверка", "Лише ручна перевірка", "Check manually only"},
  };
  // Guards the index into kLabels; an unknown policy gets an empty label.
  if (!valid(policy)) return {};
  return tr(kLabels[policy], lang);
}

bool onlineBusy(const onlineState& state) {
  return state.download.running();
}

// --- Tasks and their results -------------------------------------------------

std::optional<onlineJob> beginOnlineUpdate(onlineState& state, bool interactive, bool download) {
  // Only one task runs at a time. Returning before the flags are set keeps those of the running
  // task intact.
  if (onlineBusy(state)) return std::nullopt;
  state.onlineInteractive = interactive;
  state.onlineDownloading = download;
  const cancelHandle cancel = state.download.begin();
  // The ticket is read after begin(), and acceptOnlineUpdate later hands it to finish() to learn
  // whether the result still counts.
  return onlineJob{state.download.ticket(), state.knownRelease, download, cancel};
}

// Uses only the client and the job, never onlineState, and reports a failure in `err` instead of
// acting on it. The ticket is filled in either way, so a failed task can be closed too.
onlineResult runOnlineJob(httpClient& client, const onlineJob& job) {
  onlineResult result;
  result.ticket = job.ticket;
  result.downloading = job.download;
  if (job.download) {
    result.feed = job.release;
    if (auto package = downloadOnlinePackage(client, job.cancel, job.release)) {
      result.data = std::move(*package);
    } else {
      result.err = std::move(package.error());
    }
  } else if (auto feed = fetchOnlineRelease(client, job.cancel)) {
    result.feed = std::move(*feed);
  } else {
    result.err = std::move(feed.error());
  }
  return result;
}

// Leaves the two task flags alone; beginOnlineUpdate sets both anew for the next task.
void abandonOnlineTask(onlineState& state) {
  state.download.abandon();
}

// Closes the task and says what the caller should show or do next. A ticket that finish() turns
// down, such as that of an abandoned task, gives an outcome with `accepted` false, and its data is
// dropped.
onlineOutcome acceptOnlineUpdate(onlineState& state, onlineResult result, instant now, int lang) {
  onlineOutcome out;
  if (!state.download.finish(result.ticket)) return out;
  out.accepted = true;
  // Read and cleared in one step, so the flag cannot carry over to a later background task.
  const bool interactive = std::exchange(state.onlineInteractive, false);
  // A task that could not start says nothing of what it was for.
  const bool downloading = std::exchange(state.onlineDownloading, false);

  if (result.err) {
    // Stops further automatic downloads of this release until a check succeeds or the policy is
    // changed; without it onlineTick would ask for the download again on each tick.
    if (downloading) state.downloadFailed = true;
    // The known release and any package already held stay as they are; only the time of the next
    // check moves.
    state.nextReleaseCheck = addClamped(now, kReleaseRetry);
    if (interactive) out.dialog = onlineFailedMessage(lang);
    return out;
  }
  if (downloading) {
    state.downloadedPackage = std::move(result.data);
    state.nextAutoInstall = addClamped(now, kAutoInstallDelay);
    // A user who asked for the download goes straight on to installing; a background download only
    // announces itself.
    if (interactive) {
      out.apply = true;
    } else {
      out.notify = true;
    }
    return out;
  }
  state.nextReleaseCheck = addClamped(now, kReleaseCheckInterval);
  state.downloadFailed = false;
  // The whole feed is compared, so even changed notes under the same version drop the package. An
  // empty feed also lands here and clears a release known before. An unchanged feed keeps the
  // package and the record of the install attempt.
  if (result.feed != state.knownRelease) {
    state.knownRelease = std::move(result.feed);
    dropPackage(state);
    state.autoInstallTried = false;
  }
  if (!state.knownRelease.Version.empty()) {
    if (interactive) {
      out.dialog = onlineAvailableMessage(state.knownRelease.Version, lang);
    } else {
      out.notify = true;
    }
  } else if (interactive) {
    out.dialog = onlineLatestMessage(lang);
  }
  return out;
}

// --- Commands ----------------------------------------------------------------

bool setOnlinePolicy(onlineState& state, releasePolicy& policy, int value, instant now,
                     const std::function<bool()>& confirmAutomatic) {
  // The range is tested on the int, before the cast. Choosing the current policy again returns
  // false and leaves a running task alone.
  if (value < 0 || value > kPolicyManual || value == policy) return false;
  const auto chosen = static_cast<releasePolicy>(value);
  // Consent is asked for before anything is changed, so a refusal leaves the state and policy as
  // they were. A missing callback counts as a refusal.
  if (chosen == kPolicyInstall && !(confirmAutomatic && confirmAutomatic())) return false;
  policy = chosen;
  abandonOnlineTask(state);
  state.onlineInteractive = false;
  state.downloadFailed = false;
  state.autoInstallTried = false;
  // Makes a check due at once under a policy that checks; the manual policy ignores this time.
  state.nextReleaseCheck = now;
  state.nextAutoInstall = addClamped(now, kAutoInstallDelay);
  if (chosen == kPolicyManual) {
    state.knownRelease = {};
    dropPackage(state);
  }
  return true;
}

// The package is looked at only when a release is known: without one there is nothing to fetch or
// install, with one the package decides between the two commands.
onlineCommand onlineInstallCommand(const onlineState& state) {
  if (state.knownRelease.Version.empty()) return onlineCommand::none;
  return state.downloadedPackage.empty() ? onlineCommand::download : onlineCommand::apply;
}

// --- Notifying ---------------------------------------------------------------

std::optional<onlineBalloon> onlineNotice(const onlineState& state, bool trayIconShown,
                                          std::string_view lastReleaseNotice, int lang) {
  const std::string& version = state.knownRelease.Version;
  // onlineTick asks for a notice on each tick while a release is known, so this comparison is what
  // keeps the balloon from repeating. The version shown is not recorded here; the caller has to
  // store it and pass it in next time.
  if (!trayIconShown || version.empty() || version == lastReleaseNotice) return std::nullopt;
  return onlineBalloon{std::string(tr({"Доступно обновление «Кестро»",
                                       "Доступне оновлення «Кестро»", "Kestro update available"},
                                      lang)),
                       withVersion({"Версия %s. Открой «Обновление и откат».",
                                    "Версія %s. Відкрий «Оновлення й відкат».",
                                    "Version %s. Open Update and rollback."},
                                   version, lang, 0)
                           .text};
}

// --- Installing --------------------------------------------------------------

bool applyReady(const onlineState& state) {
  return !state.downloadedPackage.empty() && !state.knownRelease.Version.empty();
}

// Repeats the full check on the bytes held in memory. On failure the package is dropped and marked
// as a failed download, so it is not fetched again automatically before a new check has succeeded.
bool checkBeforeInstall(onlineState& state, const verifyOperation& verify, instant now) {
  if (checkOnlinePackage(state.downloadedPackage, verify, state.knownRelease)) return true;
  dropPackage(state);
  state.downloadFailed = true;
  state.nextReleaseCheck = addClamped(now, kReleaseRetry);
  return false;
}

// Each condition must hold: an install never starts under an open dialog or a visible widget. A
// zero time means none has been set, and is tested apart because `now` would always be past it.
bool canAutoApply(releasePolicy policy, bool packageWaitsUntried, bool widgetVisible,
                  bool modalOpen, instant nextAutoInstall, instant now) {
  return policy == kPolicyInstall && packageWaitsUntried && !widgetVisible && !modalOpen &&
         !isZero(nextAutoInstall) && now >= nextAutoInstall;
}

// The name is built from the parsed numbers, not the feed's own text, so no path characters can
// get into it. "3.2.0" gives "3.2.0.attempt", an invalid version an empty name.
std::string attemptMarkerName(std::string_view version) {
  const versionLabel label = readVersionLabel(version);
  if (!label.valid) return {};
  return label.version.text() + ".attempt";
}

std::string attemptMarkerText(instant now) {
  return formatRfc3339(now, std::chrono::seconds{0}, true, false) + "\n";
}

bool prepareAutomaticInstall(onlineState& state, const filePath& settingsFolder, instant now,
                             const automaticInstallSteps& steps) {
  // Set before anything can fail, so that an early return also counts as the try and onlineTick
  // does not repeat it on each tick. A new release or a policy change clears it.
  state.autoInstallTried = true;
  const std::string marker = attemptMarkerName(state.knownRelease.Version);
  if (marker.empty() || settingsFolder.empty()) return false;
  const filePath folder = settingsFolder / kAutomaticUpdatesFolder;
  if (!steps.createFolder(folder) || !steps.safeFolder(folder)) return false;
  const filePath markerPath = folder / marker;
  // Only a marker known to be absent lets the install go ahead; one that
  // cannot be looked at counts as present.
  const auto marked = entryAt(markerPath);
  // The marker outlives the program, while autoInstallTried does not: a version that was tried
  // before a restart is not installed automatically again.
  if (!marked || *marked != entryKind::missing) return false;
  // The settings are saved before the marker is written, so a failed save does not use up the
  // version's one attempt.
  if (!steps.saveRollbackSettings()) return false;
  // A marker that cannot be written stops the install, as the attempt would otherwise leave no
  // trace for the next run.
  return steps.writeFile(markerPath, attemptMarkerText(now));
}

// Only moves the time; autoInstallTried keeps its value, so this alone does not allow a new
// automatic attempt.
void launchFailed(onlineState& state, instant now) {
  state.nextAutoInstall = addClamped(now, kReleaseRetry);
}

// --- The tick ----------------------------------------------------------------

onlineTickPlan onlineTick(const onlineState& state, releasePolicy policy, bool widgetVisible,
                          bool modalOpen, instant now) {
  onlineTickPlan plan;
  // Nothing is planned while a task runs or a dialog is open. The state is only read, so the same
  // plan comes back until the caller acts on it.
  if (onlineBusy(state) || modalOpen) return plan;
  const bool packageWaitsUntried = !state.downloadedPackage.empty() && !state.autoInstallTried;
  // Installing comes before the other steps and does not wait for a check that is due at the same
  // moment.
  if (canAutoApply(policy, packageWaitsUntried, widgetVisible, modalOpen, state.nextAutoInstall,
                   now)) {
    plan.apply = true;
    return plan;
  }
  if (!checks(policy)) return plan;
  // A due check goes ahead of notices and downloads, so those work from a fresh feed.
  if (now >= state.nextReleaseCheck) {
    plan.check = true;
    return plan;
  }
  if (!state.knownRelease.Version.empty()) {
    plan.notify = true;
    // Asks for the download until a package is held or an attempt has failed; while it runs, the
    // busy test above keeps it from being asked for twice.
    plan.download = downloads(policy) && state.downloadedPackage.empty() && !state.downloadFailed;
  }
  return plan;
}

// --- Texts -------------------------------------------------------------------

onlineMessage onlineAutoInstallQuestion(int lang) {
  return message({"Включить автоматическую установку? Программа будет проверять подпись "
                  "обновления и перезапускаться самостоятельно, пока виджет скрыт.",
                  "Увімкнути автоматичне встановлення? Програма перевірятиме підпис оновлення "
                  "і перезапускатиметься сама, коли віджет приховано.",
                  "Enable automatic installation? The app checks update signatures and restarts "
                  "by itself while the widget is hidden."},
                 lang, kOnlineQuestion);
}

onlineMessage onlineFailedMessage(int lang) {
  return message({"Не удалось проверить или скачать обновление. Повтори позже. Текущая версия "
                  "не изменена.",
                  "Не вдалося перевірити або завантажити оновлення. Повтори пізніше. Поточну "
                  "версію не змінено.",
                  "Could not check for or download the update. Try again later. The installed "
                  "version has not changed."},
                 lang, kOnlineWarning);
}

// Each translation needs its own "%s", or the version would be missing in that language.
onlineMessage onlineAvailableMessage(std::string_view version, int lang) {
  return withVersion({"Доступна версия %s. Скачай и установи её через меню «Обновление и откат».",
                      "Доступна версія %s. Завантаж і встанови її через меню «Оновлення й "
                      "відкат».",
                      "Version %s is available. Open Update and rollback to download and install "
                      "it."},
                     version, lang, kOnlineInfo);
}

onlineMessage onlineLatestMessage(int lang) {
  return message({"Установлена последняя версия.", "Встановлено останню версію.",
                  "You have the latest version."},
                 lang, kOnlineInfo);
}

onlineMessage onlineSignatureFailedMessage(int lang) {
  return message({"Проверка подписи не пройдена.", "Не вдалося перевірити підпис.",
                  "Signature verification failed."},
                 lang, kOnlineWarning);
}

onlineMessage onlineInstallQuestion(std::string_view version, int lang) {
  return withVersion({"Установить версию %s и перезапустить «Кестро»? Настройки сохранятся.",
                      "Встановити версію %s і перезапустити «Кестро»? Налаштування збережуться.",
                      "Install version %s and restart Kestro? Settings will be kept."},
                     version, lang, kOnlineQuestion);
}

// The problem is appended as given, so it is not translated with the rest of the sentence.
onlineMessage onlineLaunchFailedMessage(std::string_view problem, int lang) {
  onlineMessage out =
      message({"Не удалось запустить установку: ", "Не вдалося запустити встановлення: ",
               "Could not start installation: "},
              lang, kOnlineWarning);
  out.text += problem;
  return out;
}

}  // namespace kestro
