#pragma once
// The widget for screen readers: one IAccessible per widget window that
// serves the portable tree of the panel on show, its elements as simple
// children, and the WinEvents that tell a reader what changed.

#include <windows.h>

#include <string>

#include "panels.hpp"

namespace kestro::win {

struct shell;
class accessibleObject;

// What the reader was last told, so that only changes raise events.
struct accessibleAnnounced {
  panelKind kind = panelKind::main;
  int tab = -1;
  int focusChild = -1;
  std::string headline;
};

// Owns the window's IAccessible and the window thread's COM apartment.
// Screen readers may keep the object after the window is gone; it then
// answers that it is unavailable.
class accessibleServer {
 public:
  accessibleServer() = default;
  ~accessibleServer();
  accessibleServer(const accessibleServer&) = delete;
  accessibleServer& operator=(const accessibleServer&) = delete;

  // The answer to WM_GETOBJECT for OBJID_CLIENT.
  LRESULT answer(shell& s, WPARAM wParam);
  // The window is being destroyed: the object no longer reaches the shell.
  void disconnect();

  accessibleAnnounced announced;

 private:
  accessibleObject* object_ = nullptr;
  bool comTried_ = false;  // COM is started at the first answer
  bool comStarted_ = false;
};

// Raises the focus, selection, name and reorder events for whatever changed
// since the last call; called after each paint.
void announceChanges(shell& s);
// EVENT_OBJECT_SHOW or HIDE for the widget's client area.
void announceShown(const shell& s, bool shown);

}  // namespace kestro::win
