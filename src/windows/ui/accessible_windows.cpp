/*
 * Describes the panel on show to screen readers through IAccessible and tells them when it
 * changes. accessibleServer keeps one accessibleObject and hands it out until disconnect; that
 * object turns the shell's state into a list of elements, where child id 0 is the client area and
 * id n is list index n - 1. Requests to act either move the shell's focus or post a click to the
 * window. In the other direction, announceChanges compares the current panel with what was last
 * announced and raises events for the differences.
 */
#include "accessible_windows.hpp"

#include <oleacc.h>

#include <string_view>
#include <vector>

#include "accessible.hpp"
#include "main_panel.hpp"
#include "panel_windows.hpp"
#include "settings_panel_windows.hpp"
#include "shell_windows.hpp"
#include "system_calls_windows.hpp"
#include "wide_windows.hpp"
#include "window_messages.hpp"

namespace kestro::win {

namespace {

std::vector<panelElement> treeOf(const shell& s) {
  return accessiblePanel(s, clockNow());
}

// Elements without a role of their own are reported as static text.
LONG roleOf(accRole role) {
  switch (role) {
    case accRole::pushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case accRole::menuButton:
      return ROLE_SYSTEM_BUTTONMENU;
    case accRole::pageTab:
      return ROLE_SYSTEM_PAGETAB;
    case accRole::list:
      return ROLE_SYSTEM_LIST;
    case accRole::listItem:
      return ROLE_SYSTEM_LISTITEM;
    case accRole::link:
      return ROLE_SYSTEM_LINK;
    case accRole::none:
    case accRole::staticText:
      break;
  }
  return ROLE_SYSTEM_STATICTEXT;
}

// The reader frees what it gets with SysFreeString: only oleaut32's own
// allocator will do.
BSTR bstr(std::wstring_view units) {
  const auto alloc = accessibility().allocString;
  return alloc ? alloc(units.data(), static_cast<UINT>(units.size())) : nullptr;
}
BSTR bstr(std::string_view text) {
  // The temporary wide string lives until the end of this statement, long enough for the allocator
  // to copy it.
  return bstr(std::wstring_view(wide(text)));
}

void emptyVariant(VARIANT* out) {
  out->vt = VT_EMPTY;
}

void childVariant(VARIANT* out, LONG child) {
  emptyVariant(out);
  out->vt = VT_I4;
  out->lVal = child;
}

// The headline is the one text that changes while the reader listens.
int headlineChild(const std::vector<panelElement>& tree) {
  // The headline is recognised by its place: static text whose rectangle equals kHeadlineCard. The
  // result is a child id, so index 2 gives 3, and -1 means that it is not on show.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].role == accRole::staticText && tree[i].rect == kHeadlineCard) {
      return static_cast<int>(i) + 1;
    }
  }
  return -1;
}

// Returns a child id counted from 1, or -1 when no tab is selected, as on a panel without tabs.
int selectedTabChild(const std::vector<panelElement>& tree) {
  for (std::size_t i = 0; i < tree.size(); ++i) {
    if (tree[i].role == accRole::pageTab && (tree[i].states & kAccSelected)) {
      return static_cast<int>(i) + 1;
    }
  }
  return -1;
}

}  // namespace

// The client area of one widget window. Its children are the elements of
// the panel on show, numbered from 1 in reading order; it rebuilds the tree
// on each call, so it always describes what is drawn now.
//
// Interface ids come from __uuidof: MinGW's oleacc import library resolves
// IID_IAccessible to an import thunk, not to the GUID.
class accessibleObject final : public IAccessible {
 public:
  // The new object already carries one reference, which belongs to its creator.
  explicit accessibleObject(shell* s) : s_(s) {}
  // A reader may hold references after the server has let go. Clearing the pointer lets the object
  // live on without touching the shell, and calls that need the shell then answer
  // CO_E_OBJNOTCONNECTED.
  void disconnect() { s_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) ||
        riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      // The caller owns a reference to each interface it receives and gives it back through
      // Release.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied because refs_ no longer exists after `delete this`.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: screen readers call the methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!s_) return CO_E_OBJNOTCONNECTED;
    // The parent in the accessibility tree is the standard object of the window itself, of which
    // this object describes the client area.
    const auto fromWindow = accessibility().objectFromWindow;
    if (!fromWindow) return E_FAIL;
    return fromWindow(s_->mainWindow, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                      reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (!s_) return CO_E_OBJNOTCONNECTED;
    *count = static_cast<long>(treeOf(*s_).size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::vector<panelElement> tree;
    // The out value is cleared before this check, so a caller sees null rather than leftover
    // memory when the child id is refused.
    const HRESULT checked = element(child, tree);
    if (FAILED(checked)) return checked;
    // S_FALSE with a null object tells the reader that the child has no object of its own and is
    // to be queried through this one by its id.
    return child.lVal == CHILDID_SELF ? E_INVALIDARG : S_FALSE;  // simple elements
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!name) return E_POINTER;
    *name = nullptr;
    std::vector<panelElement> tree;
    const HRESULT checked = element(child, tree);
    if (FAILED(checked)) return checked;
    *name = child.lVal == CHILDID_SELF ? bstr(std::wstring_view(kWindowTitle))
                                       : bstr(tree[static_cast<std::size_t>(child.lVal - 1)].name);
    // An element's name that cannot be allocated is reported as a lack of memory, not as an absent
    // name.
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
    if (value) *value = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* text) override {
    if (text) *text = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (!role) return E_POINTER;
    emptyVariant(role);
    std::vector<panelElement> tree;
    const HRESULT checked = element(child, tree);
    if (FAILED(checked)) return checked;
    childVariant(role, child.lVal == CHILDID_SELF
                           ? ROLE_SYSTEM_CLIENT
                           : roleOf(tree[static_cast<std::size_t>(child.lVal - 1)].role));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (!state) return E_POINTER;
    emptyVariant(state);
    std::vector<panelElement> tree;
    const HRESULT checked = element(child, tree);
    if (FAILED(checked)) return checked;
    // An element's focus mark counts only while the widget window has the keyboard focus;
    // otherwise the panel merely remembers its place.
    const bool focusedWindow = GetFocus() == s_->mainWindow;
    LONG bits = s_->widgetVisible ? 0 : STATE_SYSTEM_INVISIBLE;
    if (child.lVal == CHILDID_SELF) {
      bits |= STATE_SYSTEM_FOCUSABLE;
      // The client area claims the focus only when no element has it, so that the two are not both
      // reported as focused.
      if (focusedWindow && accessibleFocused(tree, shownFocus(*s_, shownOf(*s_).kind)) < 0) {
        bits |= STATE_SYSTEM_FOCUSED;
      }
    } else {
      const panelElement& e = tree[static_cast<std::size_t>(child.lVal - 1)];
      if (e.states & kAccFocusable) bits |= STATE_SYSTEM_FOCUSABLE;
      if ((e.states & kAccFocused) && focusedWindow) bits |= STATE_SYSTEM_FOCUSED;
      if (e.states & kAccSelectable) bits |= STATE_SYSTEM_SELECTABLE;
      if (e.states & kAccSelected) bits |= STATE_SYSTEM_SELECTED;
      if (e.states & kAccUnavailable) bits |= STATE_SYSTEM_UNAVAILABLE;
      // These last three states follow from the role alone; the ones above come from the element's
      // own flags.
      if (e.role == accRole::link) bits |= STATE_SYSTEM_LINKED;
      if (e.role == accRole::menuButton) bits |= STATE_SYSTEM_HASPOPUP;
      if (e.role == accRole::staticText) bits |= STATE_SYSTEM_READONLY;
    }
    childVariant(state, bits);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
    if (help) *help = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* keys) override {
    if (keys) *keys = nullptr;
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    emptyVariant(focus);
    if (!s_) return CO_E_OBJNOTCONNECTED;
    // With the keyboard focus elsewhere the answer stays VT_EMPTY, which means that nothing here
    // is focused.
    if (GetFocus() != s_->mainWindow) return S_FALSE;
    const int i = accessibleFocused(treeOf(*s_), shownFocus(*s_, shownOf(*s_).kind));
    // Turns a list index into a child id: index 0 becomes 1, and a negative index names the client
    // area.
    childVariant(focus, i < 0 ? CHILDID_SELF : i + 1);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    emptyVariant(selection);
    if (!s_) return CO_E_OBJNOTCONNECTED;
    // Each panel selects at most one element: the tab, the theme or the group.
    const std::vector<panelElement> tree = treeOf(*s_);
    for (std::size_t i = 0; i < tree.size(); ++i) {
      if (tree[i].states & kAccSelected) {
        childVariant(selection, static_cast<LONG>(i) + 1);
        return S_OK;
      }
    }
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (!action) return E_POINTER;
    *action = nullptr;
    std::vector<panelElement> tree;
    const HRESULT checked = element(child, tree);
    if (FAILED(checked)) return checked;
    if (child.lVal == CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
    const std::string_view name =
        accDefaultAction(tree[static_cast<std::size_t>(child.lVal - 1)], s_->app.lang());
    // An empty name means that the element has no default action, which is a different answer from
    // failing to allocate one.
    if (name.empty()) return DISP_E_MEMBERNOTFOUND;
    *action = bstr(name);
    return *action ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    std::vector<panelElement> tree;
    const HRESULT checked = element(child, tree);
    if (FAILED(checked)) return checked;
    // Moving the focus is the only selection supported, and the flag must stand alone: combined
    // with another flag it is refused, as is the client area as target.
    if (flags != SELFLAG_TAKEFOCUS || child.lVal == CHILDID_SELF) return E_INVALIDARG;
    const panelElement& e = tree[static_cast<std::size_t>(child.lVal - 1)];
    // Without an id there is nothing that the panel's focus field could hold.
    if (e.id == kNoId) return E_INVALIDARG;
    focusOn(e.id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    std::vector<panelElement> tree;
    const HRESULT checked = element(child, tree);
    if (FAILED(checked)) return checked;
    const clientArea& client = s_->geo.client;
    RECT r{0, 0, client.width, client.height};
    if (child.lVal != CHILDID_SELF) {
      const field& f = tree[static_cast<std::size_t>(child.lVal - 1)].rect;
      // Both edges are scaled from design units and the size is taken from their difference.
      // Scaling the width by itself could round differently and leave gaps between neighbouring
      // fields.
      r = {client.px(f.x), client.py(f.y), client.px(f.x + f.w), client.py(f.y + f.h)};
    }
    POINT corner{r.left, r.top};
    // Only the corner needs converting, since moving from client to screen coordinates does not
    // change the size.
    if (!ClientToScreen(s_->mainWindow, &corner)) return E_FAIL;
    *left = corner.x;
    *top = corner.y;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    emptyVariant(end);
    std::vector<panelElement> tree;
    const HRESULT checked = element(start, tree);
    if (FAILED(checked)) return checked;
    const auto count = static_cast<LONG>(tree.size());
    LONG to = 0;
    switch (direction) {
      case NAVDIR_FIRSTCHILD:
      case NAVDIR_LASTCHILD:
        if (start.lVal != CHILDID_SELF) return E_INVALIDARG;
        // For an empty tree both answers fall outside the range tested below: first gives 1 with a
        // count of 0, and last gives 0.
        to = direction == NAVDIR_FIRSTCHILD ? 1 : count;
        break;
      case NAVDIR_NEXT:
      case NAVDIR_DOWN:
      case NAVDIR_RIGHT:
        // All directions follow the reading order, so down and right mean the next element
        // whatever the layout on screen.
        if (start.lVal == CHILDID_SELF) return S_FALSE;  // the window's siblings are not ours
        to = start.lVal + 1;
        break;
      case NAVDIR_PREVIOUS:
      case NAVDIR_UP:
      case NAVDIR_LEFT:
        if (start.lVal == CHILDID_SELF) return S_FALSE;
        to = start.lVal - 1;
        break;
      default:
        return E_INVALIDARG;
    }
    // Going past either end is not an error: with five children, next from 5 gives 6 and the
    // answer is S_FALSE with an empty variant.
    if (to < 1 || to > count) return S_FALSE;
    childVariant(end, to);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    emptyVariant(hit);
    if (!s_) return CO_E_OBJNOTCONNECTED;
    POINT p{x, y};
    RECT client{};
    // The point arrives in screen coordinates, and one outside the client area belongs to some
    // other object.
    if (!ScreenToClient(s_->mainWindow, &p) || !GetClientRect(s_->mainWindow, &client) ||
        !PtInRect(&client, p)) {
      return S_FALSE;
    }
    // Undoes the window's scaling, because element rectangles are kept in design units.
    const pixelPoint design = s_->geo.client.logical(pixelPoint{p.x, p.y});
    const int i = accessibleHit(treeOf(*s_), design.x, design.y);
    // A point inside the client area but on no element belongs to the client area itself.
    childVariant(hit, i < 0 ? CHILDID_SELF : i + 1);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    std::vector<panelElement> tree;
    const HRESULT checked = element(child, tree);
    if (FAILED(checked)) return checked;
    if (child.lVal == CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
    const panelElement& e = tree[static_cast<std::size_t>(child.lVal - 1)];
    if (e.action.kind == actKind::none) return DISP_E_MEMBERNOTFOUND;
    // A menu it opens then appears at the element, as one opened by keyboard.
    if (e.id != kNoId && shownOf(*s_).kind == panelKind::main) focusOn(e.id);
    // The click lands on the centre of the element in design units: x 10 with width 40 gives 30.
    const int x = e.rect.x + e.rect.w / 2, y = e.rect.y + e.rect.h / 2;
    // Posting lets this call return before the action runs, so a menu or dialog does not hold up
    // the reader. S_OK therefore means queued, not done.
    return PostMessageW(s_->mainWindow, messageId(windowMessage::accessibleClick),
                        static_cast<WPARAM>(x), static_cast<LPARAM>(y))
               ? S_OK
               : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Checks the child id and builds the tree it indexes.
  HRESULT element(const VARIANT& child, std::vector<panelElement>& tree) const {
    // This test also covers the callers that use s_ after a successful check, so they need no test
    // of their own.
    if (!s_) return CO_E_OBJNOTCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    tree = treeOf(*s_);
    // Id 0, the client area, passes with the tree filled. Callers must handle it before indexing
    // with lVal - 1, which would be -1.
    if (child.lVal < 0 || child.lVal > static_cast<LONG>(tree.size())) return E_INVALIDARG;
    return S_OK;
  }

  // Each panel has its own focus field, so the id is stored in that of the panel on show. s_ must
  // not be null here; both callers have passed element() first.
  void focusOn(int id) {
    shell& s = *s_;
    switch (shownOf(s).kind) {
      case panelKind::main:
        s.mainFocus = id;
        break;
      case panelKind::settings:
        s.settingsFocus = id;
        // Only the settings panel has this extra step after its focus moves.
        settingsFollowFocus(s);
        break;
      case panelKind::themes:
        s.themeFocus = id;
        break;
      case panelKind::groups:
        s.groupFocus = id;
        break;
      case panelKind::week:
        s.weekFocus = id;
        break;
    }
    // A focus moved by a reader is made visible in the same way as one that needs focus cues.
    s.focusCues = true;
    redrawSettings(s);
  }

  // Not owned, and null once disconnect has run.
  shell* s_;
  ULONG refs_ = 1;
};

accessibleServer::~accessibleServer() {
  // The object is released before COM is shut down on this thread.
  disconnect();
  if (comStarted_) accessibility().uninitialize();
}

LRESULT accessibleServer::answer(shell& s, WPARAM wParam) {
  const accessibilityCalls& calls = accessibility();
  // Zero is the answer when the function could not be found, so the reader gets no object from
  // here.
  if (!calls.lresultFromObject) return 0;
  if (!comTried_) {
    // Without an apartment on the window thread LresultFromObject fails
    // until the window has once been activated.
    comTried_ = true;
    // Initialization is tried once and only if the matching uninitialize exists, because each
    // success must be balanced by one such call in the destructor. A failure is not retried, and
    // the request still goes on.
    comStarted_ = calls.initialize && calls.uninitialize &&
                  SUCCEEDED(calls.initialize(nullptr, COINIT_APARTMENTTHREADED));
  }
  // One object serves all requests, and the server keeps the reference it was created with.
  if (!object_) object_ = new accessibleObject(&s);
  // LresultFromObject takes the references it needs itself, so none is given away here.
  return calls.lresultFromObject(__uuidof(IAccessible), wParam, object_);
}

void accessibleServer::disconnect() {
  if (!object_) return;
  // The link to the shell is cut before the reference is dropped, since readers may keep the
  // object alive beyond Release. A later request creates a new object.
  object_->disconnect();
  object_->Release();
  object_ = nullptr;
}

// Compares the panel with the last announced state and updates that state as it raises events, so
// repeated calls without a change stay silent. While the widget is hidden nothing is compared or
// stored.
void announceChanges(shell& s) {
  if (!s.mainWindow || !s.widgetVisible) return;
  accessibleAnnounced& last = s.accessibility.announced;
  const std::vector<panelElement> tree = treeOf(s);
  const shownPanel panel = shownOf(s);
  const auto raise = [&s](DWORD event, LONG child) {
    NotifyWinEvent(event, s.mainWindow, OBJID_CLIENT, child);
  };
  const bool panelChanged = panel.kind != last.kind;
  if (panelChanged) {
    raise(EVENT_OBJECT_REORDER, CHILDID_SELF);
    last.kind = panel.kind;
    // The same index means another element on a new panel, so the old one is forgotten and a
    // focused element there is announced even if its number matches.
    last.focusChild = -1;
  }
  if (panel.kind == panelKind::main) {
    // Tabs and headline are compared only on the main panel; while another is open, their last
    // values wait for its return.
    if (panel.tab != last.tab) {
      last.tab = panel.tab;
      if (const int child = selectedTabChild(tree); child > 0) {
        raise(EVENT_OBJECT_SELECTION, child);
      }
    }
    const int child = headlineChild(tree);
    const std::string headline = child > 0 ? tree[static_cast<std::size_t>(child - 1)].name : "";
    if (headline != last.headline) {
      // The first headline is stored without an event, since nothing the reader knew has changed.
      // A headline that disappears is stored as empty, so its next appearance is silent too.
      if (child > 0 && !last.headline.empty()) raise(EVENT_OBJECT_NAMECHANGE, child);
      last.headline = headline;
    }
  }
  const int focused = accessibleFocused(tree, shownFocus(s, panel.kind));
  if (focused != last.focusChild) {
    // Stored even when the window lacks the keyboard focus, so a move made meanwhile is not
    // announced later by this comparison.
    last.focusChild = focused;
    if (GetFocus() == s.mainWindow)
      raise(EVENT_OBJECT_FOCUS, focused < 0 ? CHILDID_SELF : focused + 1);
  }
}

// Reports the client area as a whole and leaves the remembered state of announceChanges as it is.
void announceShown(const shell& s, bool shown) {
  if (!s.mainWindow) return;
  NotifyWinEvent(shown ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE, s.mainWindow, OBJID_CLIENT,
                 CHILDID_SELF);
}

}  // namespace kestro::win
