/*
 * Carries online updates from the timer tick or a menu command to the start of the installer.
 * Decisions come from functions in the outer kestro namespace working on the shared online state;
 * the code here supplies the clock, dialogs, HTTP client and launch. A job begun here comes back
 * through onlineResultArrived, which may go straight on to installing.
 */
#include "online_update_windows.hpp"

#include <memory>
#include <utility>

#include "http_windows.hpp"
#include "notices_windows.hpp"
#include "online_update.hpp"
#include "rollback_settings.hpp"
#include "settings.hpp"
#include "shell_windows.hpp"
#include "storage.hpp"
#include "update.hpp"
#include "update_windows.hpp"

namespace kestro::win {

namespace {

void onlineDialog(shell& s, const onlineMessage& message) {
  const modalScope modal(s);
  updateMessage(s.mainWindow, message.text, message.flags);
}

// Installs the package already held in the online state. An interactive run asks first and reports
// failures in dialogs; an automatic one shows none of these and must pass the preparation steps
// instead.
void onlineApply(shell& s, bool interactive) {
  onlineState& state = s.app.online;
  if (!applyReady(state)) return;
  const modalScope modal(s);
  const int lang = s.app.lang();
  if (!checkBeforeInstall(state, verifyRelease, clockNow())) {
    if (interactive) onlineDialog(s, onlineSignatureFailedMessage(lang));
    return;
  }
  if (interactive) {
    const onlineMessage question = onlineInstallQuestion(state.knownRelease.Version, lang);
    if (updateMessage(s.mainWindow, question.text, question.flags) != IDYES) return;
  } else {
    const automaticInstallSteps steps{
        [](const filePath& folder) { return updatePrivateFolder(folder).has_value(); },
        [](const filePath& folder) { return updateSafeDir(folder); },
        [&s] { return saveRollbackSettings(s.app.appPrefs).has_value(); },
        [](const filePath& file, std::string_view bytes) {
          return updateWrite(file, bytes).has_value();
        }};
    if (!prepareAutomaticInstall(state, settingsDir(), clockNow(), steps)) return;
  }
  // A hidden widget is passed on as tray = true.
  if (auto launched = updateLaunch(state.downloadedPackage, !s.widgetVisible, false); !launched) {
    launchFailed(state, clockNow());
    if (interactive) onlineDialog(s, onlineLaunchFailedMessage(launched.error().text, lang));
    return;
  }
  // The launched worker waits up to 20 seconds for this process to end before replacing the
  // program file, so shutting down starts at once.
  DestroyWindow(s.mainWindow);
}

void onlineResultArrived(shell& s, onlineResult result) {
  const onlineOutcome outcome =
      acceptOnlineUpdate(s.app.online, std::move(result), clockNow(), s.app.lang());
  if (!outcome.accepted) return;
  if (outcome.dialog) onlineDialog(s, *outcome.dialog);
  // Applied as interactive, so a package that has just arrived is still installed only after the
  // user answers Yes.
  if (outcome.apply) onlineApply(s, true);
  // A balloon for the known release, at most once per version; a refused one
  // is tried again on a later tick.
  if (outcome.notify) notifyRelease(s);
}

void beginOnlineUpdate(shell& s, bool interactive, bool download) {
  auto job = kestro::beginOnlineUpdate(s.app.online, interactive, download);
  if (!job) return;
  // The job runs on its own copy and client without touching the shell; only the result callback
  // does, and it holds a reference, so the shell must outlive the task.
  s.app.onlineDownloads.start(
      std::move(*job),
      [](const onlineJob& copy) {
        // A client of its own per task, whose connections go with it.
        winhttpClient client;
        return runOnlineJob(client, copy);
      },
      [&s](onlineResult result) { onlineResultArrived(s, std::move(result)); });
}

}  // namespace

void onlineTick(shell& s) {
  // A tick starts at most one action: applying goes before checking, and checking before
  // downloading.
  const onlineTickPlan plan = kestro::onlineTick(s.app.online, s.app.appPrefs.ReleasePolicy,
                                                 s.widgetVisible, s.modalOpen, clockNow());
  if (plan.apply) {
    onlineApply(s, false);
    return;
  }
  if (plan.check) {
    beginOnlineUpdate(s, false, false);
    return;
  }
  if (plan.download) beginOnlineUpdate(s, false, true);
}

void onlineCheck(shell& s) {
  beginOnlineUpdate(s, true, false);
}

void onlineInstall(shell& s) {
  switch (onlineInstallCommand(s.app.online)) {
    case onlineCommand::none:
      break;
    case onlineCommand::apply:
      onlineApply(s, true);
      break;
    case onlineCommand::download:
      beginOnlineUpdate(s, true, true);
      break;
  }
}

void setOnlinePolicy(shell& s, int policy) {
  const auto confirm = [&s] {
    const modalScope modal(s);
    const onlineMessage question = onlineAutoInstallQuestion(s.app.lang());
    return updateMessage(s.mainWindow, question.text, question.flags) == IDYES;
  };
  // The confirm callback is handed over rather than called here, and preferences are written only
  // when the call returns true.
  if (kestro::setOnlinePolicy(s.app.online, s.app.appPrefs.ReleasePolicy, policy, clockNow(),
                              confirm)) {
    savePrefs(s.app.appPrefs);
  }
}

}  // namespace kestro::win
