#include "system_calls_windows.hpp"

namespace kestro::win {

namespace {

// One system DLL and the functions looked up in it. The module is never
// freed: the calls bound from it are kept for the life of the process. The
// program's entry makes the system folder the default already; asking for it
// here as well keeps the binding safe in every program linked with it.
class systemLibrary {
 public:
  explicit systemLibrary(const wchar_t* name)
      : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)),
        failure_(module_ ? 0 : GetLastError()) {}

  template <typename Call>
  void bind(Call& call, const char* name) {
    call = nullptr;
    if (!module_) return;
    call = reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    if (!call && failure_ == 0) failure_ = GetLastError();
  }

  // The first load or lookup that failed; 0 when none did.
  DWORD failure() const { return failure_; }

 private:
  HMODULE module_;
  DWORD failure_;
};

template <typename Call>
Call bound(const wchar_t* library, const char* name) {
  Call call = nullptr;
  systemLibrary(library).bind(call, name);
  return call;
}

}  // namespace

getDpiForWindowCall getDpiForWindow() {
  static const auto call = bound<getDpiForWindowCall>(L"user32.dll", "GetDpiForWindow");
  return call;
}

setThreadDescriptionCall setThreadDescription() {
  static const auto call = bound<setThreadDescriptionCall>(L"kernel32.dll", "SetThreadDescription");
  return call;
}

dwmSetWindowAttributeCall roundedCornersAttribute() {
  static const auto call = []() -> dwmSetWindowAttributeCall {
    using rtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || GetProcAddress(ntdll, "wine_get_version")) return nullptr;
    const auto version = reinterpret_cast<rtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!version || version(&info) != 0 || info.dwBuildNumber < 22000) return nullptr;
    return bound<dwmSetWindowAttributeCall>(L"dwmapi.dll", "DwmSetWindowAttribute");
  }();
  return call;
}

const fileDialogCalls& fileDialog() {
  static const fileDialogCalls calls = [] {
    fileDialogCalls out;
    systemLibrary comdlg32(L"comdlg32.dll");
    comdlg32.bind(out.open, "GetOpenFileNameW");
    comdlg32.bind(out.save, "GetSaveFileNameW");
    comdlg32.bind(out.lastError, "CommDlgExtendedError");
    out.failure = comdlg32.failure();
    return out;
  }();
  return calls;
}

const accessibilityCalls& accessibility() {
  static const accessibilityCalls calls = [] {
    accessibilityCalls out;
    systemLibrary ole32(L"ole32.dll");
    ole32.bind(out.initialize, "CoInitializeEx");
    ole32.bind(out.uninitialize, "CoUninitialize");
    systemLibrary oleacc(L"oleacc.dll");
    oleacc.bind(out.lresultFromObject, "LresultFromObject");
    oleacc.bind(out.objectFromWindow, "AccessibleObjectFromWindow");
    systemLibrary(L"oleaut32.dll").bind(out.allocString, "SysAllocStringLen");
    return out;
  }();
  return calls;
}

}  // namespace kestro::win
