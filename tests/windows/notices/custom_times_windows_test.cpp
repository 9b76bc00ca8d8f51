// The reminder-times dialog under Wine: its in-memory template read back
// field by field, and the real dialog over an in-process widget window,
// worked from a second thread while this one runs the dialog's modal loop.
// Screenshots of the dialog go to KESTRO_SCREENSHOT_DIR.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "custom_times_windows.hpp"
#include "main_windows.hpp"
#include "scenario_support.hpp"
#include "screenshot.hpp"
#include "settings.hpp"
#include "test_support.hpp"
#include "wide_windows.hpp"

namespace {

using namespace std::chrono_literals;
using namespace kestro;
using kestro::testing::eventually;

// --- The template -------------------------------------------------------------

// Reads a dialog template the way the dialog manager does, failing the test
// on a read past the end or on padding that is not zero.
class templateReader {
 public:
  explicit templateReader(const std::vector<std::byte>& bytes) : bytes_(bytes) {}

  std::size_t offset() const { return at_; }
  bool atEnd() const { return at_ == bytes_.size(); }

  std::uint16_t u16() {
    if (at_ + 2 > bytes_.size()) {
      ADD_FAILURE() << "read past the end at " << at_;
      at_ = bytes_.size();
      return 0;
    }
    const auto low = std::to_integer<std::uint16_t>(bytes_[at_]);
    const auto high = std::to_integer<std::uint16_t>(bytes_[at_ + 1]);
    at_ += 2;
    return static_cast<std::uint16_t>(low | high << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
  }
  std::wstring text() {
    std::wstring out;
    while (!atEnd()) {
      const std::uint16_t unit = u16();
      if (unit == 0) return out;
      out += static_cast<wchar_t>(unit);
    }
    ADD_FAILURE() << "text without its terminating 0";
    return out;
  }
  void align() {
    while (at_ % 4 != 0 && at_ < bytes_.size()) {
      EXPECT_EQ(bytes_[at_], std::byte{0}) << "padding at " << at_;
      ++at_;
    }
  }

 private:
  const std::vector<std::byte>& bytes_;
  std::size_t at_ = 0;
};

struct itemLayout {
  std::uint32_t style;
  std::uint16_t x, y, cx, cy, id, atom;
  std::wstring_view text;
};

struct languageLayout {
  int lang;
  std::wstring_view title, instruction, hint, save, cancel;
};

constexpr languageLayout kLanguages[] = {
    {0, L"Напоминания об отключениях",
     L"Через запятую укажи, за сколько минут напоминать.\nПример: 60, 15, 5. От 1 до 180 минут.",
     L"Оставь пустым, чтобы отключить напоминания.", L"Сохранить", L"Отмена"},
    {1, L"Нагадування про відключення",
     L"Через кому вкажи, за скільки хвилин нагадувати.\nПриклад: 60, 15, 5. Від 1 до 180 хвилин.",
     L"Залиш порожнім, щоб вимкнути нагадування.", L"Зберегти", L"Скасувати"},
    {2, L"Outage reminders",
     L"List times in minutes, separated by commas.\nExample: 60, 15, 5. From 1 to 180 minutes.",
     L"Leave empty to turn reminders off.", L"Save", L"Cancel"},
};

TEST(AlertDialogTemplate, HoldsTheHeaderAndFiveAlignedItemsInTheChosenLanguage) {
  for (const languageLayout& l : kLanguages) {
    SCOPED_TRACE(l.lang);
    const std::vector<std::byte> bytes = win::alertDialogTemplate(l.lang);
    templateReader r(bytes);
    EXPECT_EQ(r.u32(), 0x80C808C0u) << "style";
    EXPECT_EQ(r.u32(), 0u) << "extended style";
    EXPECT_EQ(r.u16(), 5) << "item count";
    const std::uint16_t frame[] = {0, 0, 264, 103};
    for (std::uint16_t expected : frame) EXPECT_EQ(r.u16(), expected) << "at " << r.offset() - 2;
    EXPECT_EQ(r.u16(), 0) << "menu";
    EXPECT_EQ(r.u16(), 0) << "class";
    EXPECT_EQ(r.offset(), 22u);
    EXPECT_EQ(r.text(), l.title);
    EXPECT_EQ(r.u16(), 9) << "font size";
    EXPECT_EQ(r.text(), L"Segoe UI");

    const itemLayout items[] = {
        {0x50000000, 9, 10, 246, 24, 0xFFFF, 0x0082, l.instruction},
        {0x50810080, 9, 37, 246, 15, 100, 0x0081, L""},
        {0x50000000, 9, 58, 246, 17, 0xFFFF, 0x0082, l.hint},
        {0x50010001, 135, 80, 58, 15, IDOK, 0x0080, l.save},
        {0x50010000, 197, 80, 58, 15, IDCANCEL, 0x0080, l.cancel},
    };
    for (const itemLayout& item : items) {
      SCOPED_TRACE(item.id);
      r.align();
      EXPECT_EQ(r.u32(), item.style);
      EXPECT_EQ(r.u32(), 0u) << "extended style";
      EXPECT_EQ(r.u16(), item.x);
      EXPECT_EQ(r.u16(), item.y);
      EXPECT_EQ(r.u16(), item.cx);
      EXPECT_EQ(r.u16(), item.cy);
      EXPECT_EQ(r.u16(), item.id);
      EXPECT_EQ(r.u16(), 0xFFFF) << "a class atom follows";
      EXPECT_EQ(r.u16(), item.atom);
      EXPECT_EQ(r.text(), item.text);
      EXPECT_EQ(r.u16(), 0) << "creation data";
    }
    EXPECT_TRUE(r.atEnd()) << "trailing bytes after " << r.offset();
  }
}

// --- The dialog over the widget -------------------------------------------------

constexpr int kLeadsEdit = 100;
constexpr std::wstring_view kInvalidInput =
    L"Enter up to 12 values from 1 to 180 minutes, separated by spaces or commas.";

bool isDialogClass(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return std::wstring_view(name) == L"#32770";
}

// The visible dialog-class window (a dialog or a message box) that `thread`
// shows over `owner`, or nullptr.
HWND ownedDialog(DWORD thread, HWND owner) {
  struct search {
    HWND owner;
    HWND found;
  } wanted{owner, nullptr};
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM param) -> BOOL {
        auto& w = *reinterpret_cast<search*>(param);
        if (!isDialogClass(window) || !IsWindowVisible(window) ||
            GetWindow(window, GW_OWNER) != w.owner) {
          return TRUE;
        }
        w.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&wanted));
  return wanted.found;
}

std::wstring textOf(HWND window) {
  wchar_t text[512] = {};
  SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
  return text;
}

std::wstring editText(HWND dialog) {
  return textOf(GetDlgItem(dialog, kLeadsEdit));
}

std::vector<HWND> children(HWND window) {
  std::vector<HWND> out;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM param) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out;
}

// Whether one of the window's controls reads `text`, as a message box's does.
bool says(HWND window, std::wstring_view text) {
  const std::vector<HWND> all = children(window);
  return std::any_of(all.begin(), all.end(), [&](HWND child) { return textOf(child) == text; });
}

// A click on a button, delivered as the dialog's own loop takes it.
void press(HWND dialog, int button) {
  PostMessageW(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
}

class AlertDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kestro::testing::prepareScenarios("reminders", KESTRO_SCREENSHOT_DIR);
  }

  void SetUp() override {
    s_.moduleHandle = GetModuleHandleW(nullptr);
    s_.app.appPrefs.City = "kyiv";
    s_.app.appPrefs.Lang = 2;
    s_.app.appPrefs.RefreshMinutes = 0;  // nothing downloads here
    s_.app.appPrefs.AlertLeads = {5, 15, 60};
    s_.app.currentQueue = "3.1";
    ASSERT_TRUE(win::createMainWindow(s_, L"KestroTray.Test.Reminders"));
    win::show(s_);
  }

  void TearDown() override {
    DestroyWindow(s_.mainWindow);
    s_.mainWindow = nullptr;
    MSG quit{};
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // posted by WM_DESTROY
  }

  // Opens the dialog over the widget and hands the first dialog-class window
  // shown over it to `drive`, on a second thread, as a person would work it.
  // Whatever is still open afterwards is cancelled, so that a failed check
  // cannot leave the test hanging in the modal loop.
  void openDialog(const std::function<void(HWND dialog)>& drive) {
    const DWORD thread = GetCurrentThreadId();
    const HWND widget = s_.mainWindow;
    std::atomic<bool> returned{false};
    std::thread person([&] {
      HWND dialog = nullptr;
      if (eventually([&] { return (dialog = ownedDialog(thread, widget)) != nullptr; })) {
        drive(dialog);
      } else {
        ADD_FAILURE() << "no dialog appeared over the widget";
      }
      while (!returned) {
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM) -> BOOL {
              if (isDialogClass(window)) PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
              return TRUE;
            },
            0);
        std::this_thread::sleep_for(100ms);
      }
    });
    win::customAlertDialog(s_);
    returned = true;
    person.join();
    EXPECT_FALSE(s_.modalOpen);
  }

  std::filesystem::path settingsFile() const {
    return appData_.path() / "KestroTray" / std::string(kSettingsFile);
  }
  std::string settingsBytes() const {
    return std::filesystem::exists(settingsFile()) ? kestro::testing::readFile(settingsFile())
                                                   : std::string();
  }

  kestro::testing::tempDir appData_;
  kestro::testing::scopedEnv env_{"AppData", appData_.path().string()};
  win::shell s_;
};

TEST_F(AlertDialog, OpensWithTheLeadsLargestFirstInALimitedFocusedField) {
  openDialog([&](HWND dialog) {
    EXPECT_EQ(textOf(dialog), L"Outage reminders");
    EXPECT_EQ(editText(dialog), L"60, 15, 5");
    EXPECT_EQ(SendDlgItemMessageW(dialog, kLeadsEdit, EM_GETLIMITTEXT, 0, 0), 120);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &gui));
    EXPECT_EQ(gui.hwndFocus, GetDlgItem(dialog, kLeadsEdit));

    // The dialog holds activation; losing it must not hide the widget.
    SendMessageW(s_.mainWindow, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(IsWindowVisible(s_.mainWindow));
    press(dialog, IDCANCEL);
    EXPECT_TRUE(eventually([&] { return !IsWindow(dialog); }));
  });
  EXPECT_TRUE(IsWindowVisible(s_.mainWindow));
}

TEST_F(AlertDialog, SavingStoresTheTypedLeadsAndCloses) {
  const struct {
    const wchar_t* typed;
    std::vector<int> leads;
  } cases[] = {
      {L"10 20", {10, 20}},
      {L"", {}},  // reminders off
      {L"  180;1,1 ", {1, 180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(narrow(c.typed));
    s_.app.appPrefs.AlertLeads = {5, 15, 60};
    openDialog([&](HWND dialog) {
      SetDlgItemTextW(dialog, kLeadsEdit, c.typed);
      press(dialog, IDOK);
      EXPECT_TRUE(eventually([&] { return !IsWindow(dialog); })) << "the dialog stays open";
    });
    EXPECT_EQ(s_.app.appPrefs.AlertLeads, c.leads);
    EXPECT_EQ(readPrefs(settingsBytes(), "").AlertLeads, c.leads);
  }
}

// Saves a screenshot of `window` once two captures are alike: it has
// finished drawing.
void saveShot(HWND window, const std::string& name) {
  std::optional<kestro::testing::image> last;
  EXPECT_TRUE(eventually([&] {
    auto now = kestro::testing::captureScreen(kestro::testing::rectOf(window));
    const bool steady = now && last && *now == *last;
    last = std::move(now);
    return steady;
  }));
  const auto file = kestro::testing::windowsPath(KESTRO_SCREENSHOT_DIR) / name;
  EXPECT_TRUE(last && kestro::testing::writePng(file, *last)) << file;
}

TEST_F(AlertDialog, InvalidInputWarnsOverTheDialogAndCancelKeepsTheLeads) {
  const std::string before = settingsBytes();
  openDialog([&](HWND dialog) {
    SetDlgItemTextW(dialog, kLeadsEdit, L"10 200");
    press(dialog, IDOK);
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    HWND box = nullptr;
    ASSERT_TRUE(eventually([&] { return (box = ownedDialog(thread, dialog)) != nullptr; }))
        << "no warning over the dialog";
    EXPECT_EQ(textOf(box), L"Outage reminders");
    EXPECT_TRUE(says(box, kInvalidInput));
    saveShot(box, "reminders-warning-en.png");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(eventually([&] { return !IsWindow(box); }));

    EXPECT_TRUE(IsWindowVisible(dialog)) << "invalid input closed the dialog";
    EXPECT_EQ(editText(dialog), L"10 200");
    press(dialog, IDCANCEL);
    EXPECT_TRUE(eventually([&] { return !IsWindow(dialog); }));
  });
  EXPECT_EQ(s_.app.appPrefs.AlertLeads, (std::vector<int>{5, 15, 60}));
  EXPECT_EQ(settingsBytes(), before);
}

// Refuses the first window made over the widget, as a system short of
// resources would refuse the dialog.
HWND refusedOwner = nullptr;
LRESULT CALLBACK refuseOneWindow(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && refusedOwner &&
      reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs->hwndParent == refusedOwner) {
    refusedOwner = nullptr;
    return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(AlertDialog, ADialogThatCannotOpenIsReportedAndChangesNothing) {
  const std::string before = settingsBytes();
  refusedOwner = s_.mainWindow;
  HHOOK hook = SetWindowsHookExW(WH_CBT, refuseOneWindow, nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  openDialog([&](HWND box) {
    EXPECT_EQ(textOf(box), L"Outage reminders");
    EXPECT_TRUE(says(box, L"Could not open the dialog. Choose times using the menu checkboxes."));
    EXPECT_EQ(GetDlgItem(box, kLeadsEdit), nullptr) << "the dialog itself opened";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(eventually([&] { return !IsWindow(box); }));
  });
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(refusedOwner, nullptr) << "the dialog was never attempted";
  EXPECT_EQ(s_.app.appPrefs.AlertLeads, (std::vector<int>{5, 15, 60}));
  EXPECT_EQ(settingsBytes(), before);
}

// Whether the control's text, drawn as the control draws it, fits inside it.
::testing::AssertionResult textFits(HWND control) {
  const std::wstring text = textOf(control);
  RECT client{};
  GetClientRect(control, &client);
  wchar_t kind[16] = {};
  GetClassNameW(control, kind, 16);
  const bool button = std::wstring_view(kind) == L"Button";
  // A push button keeps a few pixels of frame around its caption.
  const int margin = button ? 4 : 0;
  RECT needed{0, 0, client.right - 2 * margin, 0};
  HDC dc = GetDC(control);
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  DrawTextW(dc, text.c_str(), -1, &needed,
            DT_CALCRECT | DT_NOPREFIX | (button ? DT_SINGLELINE : DT_WORDBREAK));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  if (needed.right <= client.right - 2 * margin && needed.bottom <= client.bottom - 2 * margin) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "\"" << narrow(text) << "\" needs " << needed.right << "x" << needed.bottom
         << " pixels, the control has " << client.right << "x" << client.bottom;
}

TEST_F(AlertDialog, TextsFitInEveryLanguageAndScreenshotsAreSaved) {
  const char* names[] = {"ru", "uk", "en"};
  for (int lang = 0; lang < 3; ++lang) {
    SCOPED_TRACE(names[lang]);
    s_.app.appPrefs.Lang = lang;
    openDialog([&](HWND dialog) {
      EXPECT_EQ(textOf(dialog), kLanguages[lang].title);
      for (HWND control : children(dialog)) EXPECT_TRUE(textFits(control));

      saveShot(dialog, std::string("reminders-") + names[lang] + ".png");
      press(dialog, IDCANCEL);
      EXPECT_TRUE(eventually([&] { return !IsWindow(dialog); }));
    });
  }
}

}  // namespace
