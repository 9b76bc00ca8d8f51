// Checks the Wine prefix that screenshots and benchmarks run in: which face
// a request for "Segoe UI" gets, whether that face has every glyph the widget
// draws, and the DPI a per-monitor aware program sees.
//   wine_env_probe [expected-dpi] [--show]
// Prints one line per check and exits 1 when a glyph is missing or the DPI
// differs from the expected one. --show keeps a window with the glyphs on
// screen for two seconds, for a screenshot.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

// Cyrillic of all three languages and the symbols of the panels.
constexpr wchar_t kGlyphs[] =
    L"АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯабвгґдеєжзиіїйклмнопрстуфхцчшщьюяЁёЪъЫыЭэ"
    L"\u2699\u21BB\u25BE\u2197\u2039\u00D7\u2014\u00B7\u2026\u2019\u00AB\u00BB";

constexpr wchar_t kSample[] =
    L"Сьогодні 05.06 · Ще 2 · див. «Графік ↗» — завтра п’ятниця … ⚙ ↻ ▾ ‹ ×";

using awarenessSetter = BOOL(WINAPI*)(HANDLE);
using windowDpiGetter = UINT(WINAPI*)(HWND);

template <typename F>
F bound(const wchar_t* module, const char* name) {
  HMODULE handle = GetModuleHandleW(module);
  return handle ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(handle, name)))
                : nullptr;
}

HFONT segoe(int height, int weight) {
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_NATURAL_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
}

std::string utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// Prints the face behind "Segoe UI" at one weight; false when a glyph is missing.
bool checkFace(HDC dc, int weight) {
  HFONT font = segoe(16, weight);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE]{};
  GetTextFaceW(dc, LF_FACESIZE, face);
  const int count = static_cast<int>(std::wcslen(kGlyphs));
  WORD indices[sizeof kGlyphs / sizeof kGlyphs[0]]{};
  GetGlyphIndicesW(dc, kGlyphs, count, indices, GGI_MARK_NONEXISTING_GLYPHS);
  std::wstring missing;
  for (int i = 0; i < count; ++i) {
    if (indices[i] == 0xFFFF || indices[i] == 0) missing += kGlyphs[i];
  }
  // The face name may be the requested one when a replacement maps it; the
  // full name comes from the font file itself.
  std::wstring fullName = L"?";
  std::string buffer(static_cast<std::size_t>(GetOutlineTextMetricsW(dc, 0, nullptr)), '\0');
  auto* outline = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
  if (!buffer.empty() && GetOutlineTextMetricsW(dc, static_cast<UINT>(buffer.size()), outline)) {
    fullName = reinterpret_cast<const wchar_t*>(
        buffer.data() + reinterpret_cast<std::size_t>(outline->otmpFullName));
  }
  std::printf(
      "font: \"Segoe UI\" weight %d -> face \"%s\", file \"%s\", weight %ld; %d glyphs, missing: "
      "%s\n",
      weight, utf8(face).c_str(), utf8(fullName).c_str(),
      outline && !buffer.empty() ? outline->otmTextMetrics.tmWeight : 0L, count,
      missing.empty() ? "none" : utf8(missing).c_str());
  SelectObject(dc, old);
  DeleteObject(font);
  return missing.empty();
}

// Lines shown by --show, each in both weights the panels use.
constexpr const wchar_t* kShownLines[] = {
    kSample, L"\u2699 \u21BB \u25BE \u2197 \u2039 \u00D7 \u2014 \u00B7 \u2026 \u2019 \u00AB \u00BB",
    L"АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯЁЪЫЭ", L"абвгґдеєжзиіїйклмнопрстуфхцчшщьюяёъыэ"};

LRESULT CALLBACK sampleWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  HBRUSH background = CreateSolidBrush(RGB(0x11, 0x15, 0x22));
  FillRect(dc, &client, background);
  DeleteObject(background);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0xF2, 0xF4, 0xF8));
  const int height = static_cast<int>(GetWindowLongPtrW(window, GWLP_USERDATA));
  int y = height / 2;
  for (int weight : {400, 600}) {
    HFONT font = segoe(height, weight);
    HGDIOBJ old = SelectObject(dc, font);
    for (const wchar_t* text : kShownLines) {
      RECT line{height / 2, y, client.right, y + height * 3 / 2};
      DrawTextW(dc, text, -1, &line, DT_SINGLELINE | DT_NOPREFIX);
      y += height * 3 / 2;
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  EndPaint(window, &ps);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int expected = 0;
  bool show = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--show") {
      show = true;
    } else {
      expected = std::atoi(argv[i]);
    }
  }
  // The program is per-monitor aware through its manifest; so is the probe.
  if (auto set = bound<awarenessSetter>(L"user32.dll", "SetProcessDpiAwarenessContext")) {
    set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  }

  HDC screen = GetDC(nullptr);
  bool ok = checkFace(screen, 400);
  ok = checkFace(screen, 600) && ok;
  const int logPixels = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = sampleWindow;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = L"KestroWineEnvProbe";
  RegisterClassExW(&windowClass);
  // Text of 16 pixels at 96 DPI, scaled as the widget's text is.
  const int textHeight = MulDiv(16, logPixels, 96);
  HWND window =
      CreateWindowExW(0, windowClass.lpszClassName, L"probe", WS_POPUP, 0, 0, textHeight * 36,
                      textHeight * 13, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, textHeight);
  auto windowDpi = bound<windowDpiGetter>(L"user32.dll", "GetDpiForWindow");
  const int dpi = windowDpi && window ? static_cast<int>(windowDpi(window)) : 0;
  std::printf("dpi: GetDpiForWindow %d, GetDeviceCaps(LOGPIXELSX) %d\n", dpi, logPixels);
  if (expected != 0 && (dpi != expected || logPixels != expected)) {
    std::printf("dpi: expected %d\n", expected);
    ok = false;
  }

  if (show && window) {
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    const ULONGLONG end = GetTickCount64() + 2000;
    MSG message{};
    while (GetTickCount64() < end) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(10);
    }
  }
  if (window) DestroyWindow(window);
  return ok ? 0 : 1;
}
