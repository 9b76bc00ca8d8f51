/*
 * Builds and runs the modal dialog in which reminder lead times are typed, from a template
 * assembled in memory so that its texts follow the chosen language. The shell travels as the
 * dialog's init parameter and is kept in the window for later commands. Save parses the edit and
 * hands the result to putAlertLeads before the dialog closes; text that does not parse raises the
 * error box and leaves the dialog open.
 */
#include "custom_times_windows.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "notices.hpp"
#include "notices_windows.hpp"
#include "text.hpp"
#include "wide_windows.hpp"

namespace kestro::win {

namespace {

constexpr triple kAlertTitle{"Напоминания об отключениях", "Нагадування про відключення",
                             "Outage reminders"};
constexpr triple kInstruction{
    "Через запятую укажи, за сколько минут напоминать.\nПример: 60, 15, 5. От 1 до 180 минут.",
    "Через кому вкажи, за скільки хвилин нагадувати.\nПриклад: 60, 15, 5. Від 1 до 180 хвилин.",
    "List times in minutes, separated by commas.\nExample: 60, 15, 5. From 1 to 180 minutes."};
constexpr triple kHint{"Оставь пустым, чтобы отключить напоминания.",
                       "Залиш порожнім, щоб вимкнути нагадування.",
                       "Leave empty to turn reminders off."};
constexpr triple kSave{"Сохранить", "Зберегти", "Save"};
constexpr triple kCancel{"Отмена", "Скасувати", "Cancel"};
constexpr triple kInvalidInput{
    "Введи до 12 значений от 1 до 180 минут, через запятую или пробел.",
    "Введи до 12 значень від 1 до 180 хвилин, через кому або пробіл.",
    "Enter up to 12 values from 1 to 180 minutes, separated by spaces or commas."};
constexpr triple kDialogFailed{
    "Не удалось открыть окно. Выбери интервалы галочками в меню.",
    "Не вдалося відкрити вікно. Познач інтервали в меню.",
    "Could not open the dialog. Choose times using the menu checkboxes."};

// Shared by the template and the dialog procedure, and distinct from IDOK (1) and IDCANCEL (2),
// which arrive through the same switch.
constexpr int kLeadsEdit = 100;
// Twelve three-digit values joined by ", " take 12 * 3 + 11 * 2 = 58 characters, well within this.
constexpr int kLeadsLimit = 120;
// GetDlgItemTextW's buffer: the 120 characters the edit takes, with room to spare.
constexpr int kLeadsBuffer = 128;

// The atoms by which a dialog template names the system's button, edit and static classes.
constexpr std::uint16_t kButtonAtom = 0x0080;
constexpr std::uint16_t kEditAtom = 0x0081;
constexpr std::uint16_t kStaticAtom = 0x0082;

// A classic in-memory dialog template: little-endian numbers, UTF-16 texts
// ending in a 0 unit, each item on a DWORD boundary.
class templateWriter {
 public:
  // Low byte first: 0x0081 goes out as 81 00.
  void u16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::byte>(v & 0xFF));
    bytes_.push_back(static_cast<std::byte>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  // A wchar_t is one UTF-16 unit on Windows, so the cast loses nothing. An empty text is just the
  // ending 0.
  void text(std::string_view utf8) {
    for (wchar_t unit : wide(utf8)) u16(static_cast<std::uint16_t>(unit));
    u16(0);
  }
  // Counts from the start of the buffer: 70 bytes grow to 72, and 72 stay as they are.
  void align() {
    while (bytes_.size() % 4 != 0) bytes_.push_back(std::byte{0});
  }
  std::vector<std::byte> take() { return std::move(bytes_); }

 private:
  std::vector<std::byte> bytes_;
};

// One control, placed in dialog units, which scale with the dialog's font. The text is a view and
// must outlive the building of the template.
struct dialogItem {
  std::uint16_t atom;
  std::uint16_t id;
  std::uint32_t style;
  std::uint16_t x, y, cx, cy;
  std::string_view text;
};

// Sorts its own copy, so the stored order is untouched: {5, 60, 15} reads "60, 15, 5", and no
// leads give an empty edit.
std::string leadsText(std::vector<int> leads) {
  std::sort(leads.begin(), leads.end(), std::greater<>());
  std::string out;
  for (int lead : leads) {
    if (!out.empty()) out += ", ";
    out += std::to_string(lead);
  }
  return out;
}

INT_PTR CALLBACK alertDialogWindow(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Later messages do not carry the shell, so it is kept in the dialog's own slot.
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    const auto& s = *reinterpret_cast<const shell*>(lParam);
    SetDlgItemTextW(dialog, kLeadsEdit, wide(leadsText(s.app.appPrefs.AlertLeads)).c_str());
    SendDlgItemMessageW(dialog, kLeadsEdit, EM_LIMITTEXT, kLeadsLimit, 0);
    return 1;  // the focus goes to the first tab stop, the edit
  }
  if (message != WM_COMMAND) return 0;
  auto* s = reinterpret_cast<shell*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (LOWORD(wParam)) {
    case IDOK: {
      wchar_t buffer[kLeadsBuffer] = {};
      GetDlgItemTextW(dialog, kLeadsEdit, buffer, kLeadsBuffer);
      const auto leads = readAlertLeads(narrow(std::wstring_view(buffer)));
      if (!leads) {
        // Returning without EndDialog keeps the typed text on screen to be corrected.
        alertInputError(*s, dialog);
        return 1;
      }
      putAlertLeads(*s, *leads);
      EndDialog(dialog, 1);
      return 1;
    }
    // Escape and the caption's close button arrive here too, and nothing is stored.
    case IDCANCEL:
      EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::string_view alertTitle(int lang) {
  return tr(kAlertTitle, lang);
}

std::vector<std::byte> alertDialogTemplate(int lang) {
  constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
  // The order is also the tab order: edit, Save, Cancel. The two static texts share the id 0xFFFF
  // because nothing addresses them.
  const dialogItem items[] = {
      {kStaticAtom, 0xFFFF, kChild, 9, 10, 246, 24, tr(kInstruction, lang)},
      {kEditAtom, kLeadsEdit, kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 9, 37, 246, 15, ""},
      {kStaticAtom, 0xFFFF, kChild, 9, 58, 246, 17, tr(kHint, lang)},
      {kButtonAtom, IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 135, 80, 58, 15, tr(kSave, lang)},
      {kButtonAtom, IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 197, 80, 58, 15,
       tr(kCancel, lang)},
  };

  templateWriter w;
  // The fields from here on stand in the order DLGTEMPLATE fixes. DS_SETFONT is what makes the
  // reader expect a point size and a typeface after the title.
  w.u32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT);
  w.u32(0);  // extended style
  w.u16(static_cast<std::uint16_t>(std::size(items)));
  w.u16(0);  // x and y: DS_CENTER places the dialog
  w.u16(0);
  // Width, then height, in dialog units. The widest items end at 9 + 246 = 255, which leaves the
  // same margin of 9 on the right.
  w.u16(264);
  w.u16(103);
  w.u16(0);  // no menu
  w.u16(0);  // the standard dialog class
  w.text(alertTitle(lang));
  w.u16(9);  // points
  w.text("Segoe UI");
  for (const dialogItem& item : items) {
    w.align();
    w.u32(item.style);
    w.u32(0);  // extended style
    w.u16(item.x);
    w.u16(item.y);
    w.u16(item.cx);
    w.u16(item.cy);
    w.u16(item.id);
    w.u16(0xFFFF);  // a predefined class follows as an atom
    w.u16(item.atom);
    w.text(item.text);
    w.u16(0);  // no creation data
  }
  return w.take();
}

void customAlertDialog(shell& s) {
  const int lang = s.app.lang();
  const std::vector<std::byte> dialog = alertDialogTemplate(lang);
  INT_PTR result = 0;
  {
    // The dialog takes activation from the widget, which must stay open meanwhile.
    const modalScope modal(s);
    // Blocks until EndDialog. Results 1 and 0 need nothing more, as Save has stored the leads by
    // then; -1 means the dialog could not be created.
    result =
        DialogBoxIndirectParamW(s.moduleHandle, reinterpret_cast<const DLGTEMPLATE*>(dialog.data()),
                                s.mainWindow, alertDialogWindow, reinterpret_cast<LPARAM>(&s));
  }
  if (result == -1) {
    messageBox(s, tr(kDialogFailed, lang), MB_OK | MB_ICONWARNING, wide(alertTitle(lang)));
  }
}

void alertInputError(shell& s, HWND owner) {
  // Takes its own scope because toggleAlertLead comes here with no dialog open; when the dialog is
  // the owner, the two scopes nest.
  const modalScope modal(s);
  const int lang = s.app.lang();
  MessageBoxW(owner, wide(tr(kInvalidInput, lang)).c_str(), wide(alertTitle(lang)).c_str(),
              MB_OK | MB_ICONWARNING);
}

}  // namespace kestro::win
