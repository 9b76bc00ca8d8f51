#pragma once
// A panel described once: its elements in reading order, each with where it
// lies, what a screen reader calls it, what activating it does and how it is
// drawn. The paint, hit testing, hover, the keyboard's focus order and the
// screen reader's tree all read the one list, so none of them can place a
// control where another does not see it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "battery.hpp"
#include "cadence.hpp"
#include "display.hpp"
#include "incidents.hpp"
#include "panels.hpp"
#include "power_log.hpp"
#include "settings.hpp"
#include "settings_panel.hpp"
#include "time.hpp"

namespace kestro {

// `none`: drawn only, never shown to a screen reader.
enum class accRole { none, staticText, pushButton, menuButton, pageTab, list, listItem, link };

enum accState : unsigned {
  kAccFocusable = 1,
  kAccFocused = 2,
  kAccSelectable = 4,
  kAccSelected = 8,
  kAccUnavailable = 16,
};

// An element that takes neither focus nor hover.
inline constexpr int kNoId = -1000;
// The covering panels' back and close buttons, reached by the mouse only.
inline constexpr int kBackId = -10;
inline constexpr int kCloseId = -11;

// A colour of the active palette, or one of the colours the last `button`
// mark chose for its labels (a hovered button's are the contrast colour of
// its hover fill).
enum class ink : std::uint8_t {
  none,
  background,
  card,
  line,
  text,
  subtext,
  faint,
  outage,
  accent,
  good,
  selectedFill,
  possible,
  button1,
  button2,
  button3,
};

enum class textAlign : std::uint8_t { left, centre, right };

enum class markKind : std::uint8_t {
  text,     // `text` on one line from (at.x, at.y), at.w wide, at font size `size`
  box,      // `at` filled with `color` (`faded`: blended halfway into the background)
  outline,  // `at` ringed `thickness` units in `color` around `fill` with corners `inner`
  line,     // from (at.x, at.y) to (at.x + at.w, at.y + at.h), one pixel, in `color`
  button,   // a button's background, filled with `color` (none: bare until hovered or
            // ringed); `hovered` and `ringed` say how it shows; sets button1..3
  card,     // the theme's styled card; `lifted` for the full form
  track,    // a day's track filled with `color`; high contrast outlines it
  outage,   // an outage on a track; `possible` is drawn apart from a definite one
  brand,    // the brand icon, square, scaled with the panel
  custom,   // drawn by its feature's own painter: `custom` says which, `index` which one
};

// The drawings that are not a handful of boxes and lines.
enum class customDrawing : std::uint8_t { none, themePreview, wrappedText };

struct mark {
  markKind kind = markKind::text;
  field at;
  std::string text;
  int size = 0;  // font size of a text
  ink color = ink::text;
  ink fill = ink::none;
  int radius = 0;
  int inner = 0;
  int thickness = 0;
  textAlign align = textAlign::left;
  bool bold = false;
  bool mayCut = false;  // text from outside the program, which may end in "…"
  bool hovered = false;
  bool ringed = false;
  bool lifted = false;
  bool possible = false;
  bool faded = false;
  customDrawing custom = customDrawing::none;
  int index = 0;
  friend bool operator==(const mark&, const mark&) = default;
};

// What activating an element does.
enum class actKind : std::uint8_t {
  none,
  command,  // value: an id of the command table
  menu,     // value: the popup menu (popupKind)
  tab,      // value: the main panel's tab
  open,     // value: the covering panel to open (panelKind)
  back,     // close the covering panel on top
  close,    // hide the widget
  choose,   // value: the panel's own choice (a theme, a group)
  refresh,  // download what the tab shows again
  link,     // open `target` in the browser
};

struct panelAction {
  panelAction() = default;
  panelAction(actKind k, int v = 0, std::string link = {})  // NOLINT(google-explicit-constructor)
      : kind(k), value(v), target(std::move(link)) {}
  actKind kind = actKind::none;
  int value = 0;
  std::string target;
  friend bool operator==(const panelAction&, const panelAction&) = default;
};

struct panelElement {
  accRole role = accRole::none;
  std::string name;
  unsigned states = 0;
  field rect;
  // Which element this is for focus and hover: unique in the panel, kNoId
  // for one that takes neither.
  int id = kNoId;
  panelAction action;
  std::vector<mark> marks;
  friend bool operator==(const panelElement&, const panelElement&) = default;
};

// Everything a panel is described from.
struct panelInputs {
  shownPanel panel;
  int lang = 0;
  instant now;
  const prefs& settings;
  std::string_view group;  // the current place's group, "" for none
  const scheduleState& schedule;
  const incidentState& incidents;
  startupShown startup = startupShown::notRegistered;
  // The element with the keyboard focus and the one under the mouse (ids).
  int focus = kNoId;
  int hover = kNoId;
  // How far a panel that scrolls is scrolled (the settings panel, in cards).
  int scroll = 0;
  // Focus rings show on the main panel only once a key has been pressed,
  // as in Windows; the covering panels always ring their focus.
  bool focusCues = false;
  bool highContrast = false;
  // The battery line while on battery, and the power log; null for none.
  const batteryView* battery = nullptr;
  int batteryPercent = -1;
  const powerLog* log = nullptr;
};

// Builds a panel's list: each call adds one element, and the mark calls
// draw into the element added last.
class panelBuilder {
 public:
  explicit panelBuilder(const panelInputs& in) : in_(in) {}
  const panelInputs& in() const { return in_; }

  // A drawing with no meaning of its own to a screen reader.
  panelElement& decoration();
  panelElement& text(std::string_view name, field rect);
  panelElement& control(accRole role, std::string name, field rect, int id, panelAction action,
                        unsigned states = 0);
  // Reached by the mouse only: a covering panel's back and close buttons.
  panelElement& pointerOnly(accRole role, std::string name, field rect, int id, panelAction action);
  panelElement& list(std::string_view name, field rect);
  panelElement& item(std::string name, field rect);

  bool hovered(int id) const { return id != kNoId && in_.hover == id; }
  bool focused(int id) const { return id != kNoId && in_.focus == id; }
  // The focus ring shows on element `id`.
  bool ringed(int id) const {
    return focused(id) && (in_.focusCues || in_.panel.kind != panelKind::main);
  }

  std::vector<panelElement> take() { return std::move(out_); }

 private:
  panelElement& add(panelElement e);
  const panelInputs& in_;
  std::vector<panelElement> out_;
};

// Marks, in the order they are drawn.
mark textMark(std::string_view text, textSpot at, ink color, bool bold,
              textAlign align = textAlign::left);
mark textMark(std::string_view text, int x, int y, int w, int size, ink color, bool bold,
              textAlign align = textAlign::left);
mark boxMark(field at, int radius, ink color);
mark outlineMark(field at, int radius, int thickness, ink ring, int inner, ink fill);
mark lineMark(int x1, int y1, int x2, int y2, ink color);
mark buttonMark(field at, int radius, ink fill, bool hovered, bool ringed);
mark cardMark(field at, bool lifted);
mark trackMark(field at, int radius, ink fill);
mark outageMark(field at, int radius, bool possible);

// A visible text without the arrows and chevrons that only say "opens a menu"
// or "opens a page": the role says that.
std::string spoken(std::string_view text);
// Lists span their items with a 2-unit margin above the first, so a point
// there finds the list itself.
field spanOf(field first, field last);

// A covering panel's back and close buttons, drawn and read first.
void describeNav(panelBuilder& t);

// The element whose id is `id`, or −1.
int elementWithId(const std::vector<panelElement>& list, int id);
// The id of the element that acts under design point (x, y): the smallest
// that holds it. kNoId for none.
int actingAt(const std::vector<panelElement>& list, int x, int y);
// The ids of the focusable elements in reading order.
std::vector<int> focusOrder(const std::vector<panelElement>& list);
// The focus after Tab (Shift+Tab when `back`), wrapping; from an id that is
// not in the order Tab starts at the first and Shift+Tab at the last.
int focusMove(const std::vector<panelElement>& list, int focus, bool back);

}  // namespace kestro
