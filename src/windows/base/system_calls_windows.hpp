#pragma once
// The Windows functions the program binds by name at run time, all in one
// place: those that only newer Windows has, and those whose DLL should load
// only when first needed instead of at every start. Each group is bound once,
// on its first use, from DLLs loaded from the system folder alone (never the
// program's folder, where anyone could leave a DLL of the same name); the
// DLLs stay loaded. A call is null when its DLL or the function is missing,
// and its caller does without it. Part of the base layer's Win32 side, so
// that the base layer can bind too.

#include <windows.h>

#include <commdlg.h>
#include <objbase.h>
#include <oleauto.h>

namespace kestro::win {

// GetDpiForWindow (user32, Windows 10 1607 and later).
using getDpiForWindowCall = UINT(WINAPI*)(HWND);
getDpiForWindowCall getDpiForWindow();

// SetThreadDescription (kernel32, Windows 10 1607 and later).
using setThreadDescriptionCall = HRESULT(WINAPI*)(HANDLE, PCWSTR);
setThreadDescriptionCall setThreadDescription();

// DwmSetWindowAttribute (dwmapi), bound only on Windows 11 (build 22000) and
// later, the first that round a window's corners when asked; null elsewhere,
// and under Wine, whose dwmapi answers every attribute with success and
// rounds nothing.
using dwmSetWindowAttributeCall = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
dwmSetWindowAttributeCall roundedCornersAttribute();

// The common file dialogs. Their DLL brings the shell's controls and the
// printer spooler with it (under Wine the CUPS client too): it comes the
// first time a file is picked or saved, not at every start.
struct fileDialogCalls {
  BOOL(WINAPI* open)(LPOPENFILENAMEW) = nullptr;
  BOOL(WINAPI* save)(LPOPENFILENAMEW) = nullptr;
  DWORD(WINAPI* lastError)() = nullptr;
  DWORD failure = 0;  // why a call is missing: the load's or the lookup's error code
};
const fileDialogCalls& fileDialog();

// COM and Active Accessibility (ole32, oleacc, oleaut32), which matter only
// once a screen reader asks: their DLLs, and the apartment's hidden window,
// come the first time one does.
struct accessibilityCalls {
  HRESULT(WINAPI* initialize)(LPVOID, DWORD) = nullptr;
  void(WINAPI* uninitialize)() = nullptr;
  LRESULT(WINAPI* lresultFromObject)(REFIID, WPARAM, LPUNKNOWN) = nullptr;
  HRESULT(WINAPI* objectFromWindow)(HWND, DWORD, REFIID, void**) = nullptr;
  BSTR(WINAPI* allocString)(const OLECHAR*, UINT) = nullptr;
};
const accessibilityCalls& accessibility();

}  // namespace kestro::win
