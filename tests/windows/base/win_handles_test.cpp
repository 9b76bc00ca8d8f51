// The handle owners against real Win32 objects under Wine: an owner releases
// its object when it dies (the handle stops working), a move hands ownership
// over exactly once, a scoped selection puts the previous object back, and the
// live counts the leak checks rely on come back to where they started.

#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "win_handles.hpp"

#ifndef KESTRO_COUNT_HANDLES
#error "the handle tests need the live counts of test builds (KESTRO_COUNT_HANDLES)"
#endif

namespace {

using namespace kestro;

// A new font on each call, which the caller has to give to an owner. The negative height asks for
// characters 12 units high; a positive one would set the cell height.
HFONT makeFont() {
  return CreateFontW(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                     L"Segoe UI");
}

// Passing no bits leaves the pixels undefined, which is enough for tests that look only at the
// handle.
HBITMAP makeBitmap() {
  return CreateBitmap(8, 8, 1, 32, nullptr);
}

HICON makeIcon() {
  // 16 by 16 at one bit per pixel: 2 bytes a row.
  static const BYTE andMask[32] = {};
  // 16 rows of 2 bytes need the 32 bytes of each mask; a shorter array would be read past its end.
  static const BYTE xorMask[32] = {};
  return CreateIcon(GetModuleHandleW(nullptr), 16, 16, 1, 1, andMask, xorMask);
}

// Opening a session connects to nothing, so the test needs no server.
HINTERNET makeSession() {
  return WinHttpOpen(L"KestroTray handle test", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                     WINHTTP_NO_PROXY_BYPASS, 0);
}

// A handle of the current user's Software key, opened (not predefined), so
// that closing it is the owner's business.
HKEY openSoftwareKey() {
  HKEY key = nullptr;
  // KEY_READ includes the query right that keyWorks needs. A failed open comes back as null, which
  // the callers' assertions catch.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

// The type is captured by value, so the returned check outlives this call. GetObjectType gives 0
// for a handle that is no longer valid, and 0 matches none of the OBJ_ types.
auto gdiObjectOfType(DWORD type) {
  return [type](HGDIOBJ object) { return GetObjectType(object) == type; };
}

bool iconWorks(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return false;
  // GetIconInfo makes new bitmaps that its caller must delete, so without these owners each check
  // would leak. A black-and-white icon has no colour bitmap; the owner of that null holds nothing.
  const bitmapHandle mask(info.hbmMask);
  const bitmapHandle color(info.hbmColor);
  return true;
}

bool menuWorks(HMENU menu) {
  return IsMenu(menu) != FALSE;
}

// Only the success of the call matters; the number of subkeys is asked for and then ignored.
bool keyWorks(HKEY key) {
  DWORD subKeys = 0;
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Serves process and thread handles alike, as the query does not depend on the kind of kernel
// object.
bool kernelHandleWorks(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

bool sessionWorks(HINTERNET session) {
  DWORD timeout = 0;
  // Goes in as the size of the buffer and comes back as the size written, so it has to be set
  // before the call.
  DWORD size = sizeof timeout;
  return WinHttpQueryOption(session, WINHTTP_OPTION_CONNECT_TIMEOUT, &timeout, &size) != FALSE;
}

// Keeps the raw value beyond its owner's life and runs the same check on both sides of the owner's
// death. The first run proves that the check can succeed, so the later failure means the object
// was released. A null value ends only this helper, and the calling test goes on to the next type.
template <typename Owner, typename Works>
void expectReleasedWithItsOwner(const char* what, typename Owner::handle value, Works works) {
  SCOPED_TRACE(what);
  ASSERT_NE(value, nullptr);
  {
    const Owner owner(value);
    EXPECT_TRUE(works(value));
  }
  EXPECT_FALSE(works(value));
}

TEST(HandleOwners, ReleaseTheirObjectWhenTheyDie) {
  expectReleasedWithItsOwner<fontHandle>("font", makeFont(), gdiObjectOfType(OBJ_FONT));
  expectReleasedWithItsOwner<bitmapHandle>("bitmap", makeBitmap(), gdiObjectOfType(OBJ_BITMAP));
  expectReleasedWithItsOwner<brushHandle>("brush", CreateSolidBrush(RGB(1, 2, 3)),
                                          gdiObjectOfType(OBJ_BRUSH));
  expectReleasedWithItsOwner<penHandle>("pen", CreatePen(PS_SOLID, 1, RGB(1, 2, 3)),
                                        gdiObjectOfType(OBJ_PEN));
  expectReleasedWithItsOwner<regionHandle>("region", CreateRectRgn(0, 0, 10, 10),
                                           gdiObjectOfType(OBJ_REGION));
  expectReleasedWithItsOwner<memoryDC>("memory DC", CreateCompatibleDC(nullptr),
                                       gdiObjectOfType(OBJ_MEMDC));
  expectReleasedWithItsOwner<iconHandle>("icon", makeIcon(), iconWorks);
  expectReleasedWithItsOwner<menuHandle>("menu", CreatePopupMenu(), menuWorks);
  expectReleasedWithItsOwner<regKey>("registry key", openSoftwareKey(), keyWorks);
  // OpenProcess gives a real handle that closing ends. The pseudo handle from GetCurrentProcess
  // would go on working after CloseHandle.
  expectReleasedWithItsOwner<ownedHandle>(
      "process", OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()),
      kernelHandleWorks);
  expectReleasedWithItsOwner<ownedHandle>(
      "thread", OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentThreadId()),
      kernelHandleWorks);
  expectReleasedWithItsOwner<internetHandle>("WinHTTP session", makeSession(), sessionWorks);
}

TEST(HandleOwners, MovesHandOwnershipOverExactlyOnce) {
  // Counts are compared with this starting value, not with zero, so owners alive elsewhere do not
  // matter.
  const int start = liveHandles<fontHandle>();
  HFONT first = makeFont();
  HFONT second = makeFont();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  {
    fontHandle original(first);
    fontHandle moved(std::move(original));
    EXPECT_FALSE(original);
    EXPECT_EQ(moved.get(), first);

    fontHandle target(second);
    // Two fonts are owned before this line and one after it: target deletes second and takes
    // first, so the count falls from start + 2 to start + 1.
    target = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(target.get(), first);
    EXPECT_EQ(GetObjectType(second), 0u) << "the handle a move replaces is deleted";
    EXPECT_EQ(liveHandles<fontHandle>(), start + 1);

    // Going through the reference makes the next assignment a self-move, and the reset then passes
    // the handle already held. An owner that deleted its old handle without comparing would be
    // left with a dead font, which the type check below would show.
    fontHandle& same = target;
    target = std::move(same);
    target.reset(first);
    EXPECT_EQ(target.get(), first);
    EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_FONT));
    EXPECT_EQ(liveHandles<fontHandle>(), start + 1);
  }
  EXPECT_EQ(GetObjectType(first), 0u);
  EXPECT_EQ(liveHandles<fontHandle>(), start);
}

TEST(HandleOwners, ReleaseHandsTheHandleOverAndResetDeletesTheOldOne) {
  const int start = liveHandles<bitmapHandle>();
  HBITMAP kept = nullptr;
  {
    bitmapHandle owner(makeBitmap());
    ASSERT_TRUE(owner);
    // The count follows ownership, not existence: release lowers it to start while the bitmap
    // lives on, and the empty owner's death must not delete it.
    kept = owner.release();
    EXPECT_FALSE(owner);
    EXPECT_EQ(liveHandles<bitmapHandle>(), start);
  }
  EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BITMAP));

  bitmapHandle owner(kept);
  HBITMAP next = makeBitmap();
  owner.reset(next);
  EXPECT_EQ(GetObjectType(kept), 0u);
  EXPECT_EQ(owner.get(), next);
  EXPECT_EQ(liveHandles<bitmapHandle>(), start + 1);
  owner.reset();
  EXPECT_EQ(GetObjectType(next), 0u);
  EXPECT_EQ(liveHandles<bitmapHandle>(), start);
}

// STATIC is a system class, so no registration is needed, and without WS_VISIBLE the window stays
// hidden. Copying is barred because two copies would destroy the same window.
class testWindow {
 public:
  testWindow()
      : handle_(CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 32, 32, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr)) {}
  ~testWindow() {
    if (handle_) DestroyWindow(handle_);
  }
  testWindow(const testWindow&) = delete;
  testWindow& operator=(const testWindow&) = delete;
  HWND get() const { return handle_; }

 private:
  HWND handle_;
};

TEST(WindowDC, GoesBackToItsWindowOnce) {
  // Declared before the DC owners so that it outlives them: ReleaseDC needs the window the DC came
  // from. For the same reason a move has to carry the window along with the DC.
  const testWindow window;
  ASSERT_NE(window.get(), nullptr);
  const int start = liveHandles<windowDC>();
  HDC dc = nullptr;
  {
    windowDC original(window.get());
    ASSERT_TRUE(original);
    dc = original.get();
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_DC));

    windowDC moved(std::move(original));
    EXPECT_FALSE(original);
    EXPECT_EQ(moved.get(), dc);
    EXPECT_EQ(moved.window(), window.get());
    EXPECT_EQ(liveHandles<windowDC>(), start + 1);
  }
  EXPECT_EQ(liveHandles<windowDC>(), start);
  // ReleaseDC returns 0 when it releases nothing, so 0 here shows that the owner had already given
  // the DC back.
  EXPECT_EQ(ReleaseDC(window.get(), dc), 0) << "the DC was still out";
}

// The type has to match the kind of the value, since GetCurrentObject looks up the DC's current
// object by it. The original belongs to the DC and is only compared, never deleted.
template <typename Owner>
void expectSelectedForTheScope(const char* what, HDC dc, typename Owner::handle value, UINT type) {
  SCOPED_TRACE(what);
  ASSERT_NE(value, nullptr);
  HGDIOBJ original = GetCurrentObject(dc, type);
  ASSERT_NE(original, nullptr);
  {
    const Owner owner(value);
    const selectObject selection(dc, owner.get());
    EXPECT_TRUE(selection);
    EXPECT_EQ(GetCurrentObject(dc, type), value);
  }
  EXPECT_EQ(GetCurrentObject(dc, type), original);
  // GDI puts off deleting an object that is still selected: gone now means the
  // selection ended before its owner did.
  EXPECT_EQ(GetObjectType(value), 0u);
}

TEST(SelectObject, PutsThePreviousObjectBack) {
  // One DC serves all four calls, as each leaves it with the object it had before.
  const memoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  expectSelectedForTheScope<fontHandle>("font", dc.get(), makeFont(), OBJ_FONT);
  expectSelectedForTheScope<bitmapHandle>("bitmap", dc.get(), makeBitmap(), OBJ_BITMAP);
  expectSelectedForTheScope<brushHandle>("brush", dc.get(), CreateSolidBrush(RGB(1, 2, 3)),
                                         OBJ_BRUSH);
  expectSelectedForTheScope<penHandle>("pen", dc.get(), CreatePen(PS_SOLID, 1, RGB(1, 2, 3)),
                                       OBJ_PEN);
}

TEST(SelectObject, AFailedSelectionPutsNothingBack) {
  const memoryDC first(CreateCompatibleDC(nullptr));
  const memoryDC second(CreateCompatibleDC(nullptr));
  const bitmapHandle bitmap(makeBitmap());
  ASSERT_TRUE(first && second && bitmap);
  // The refused selection must leave this bitmap in place, both when it fails and when its
  // destructor runs.
  HGDIOBJ secondOriginal = GetCurrentObject(second.get(), OBJ_BITMAP);
  {
    const selectObject taken(first.get(), bitmap.get());
    ASSERT_TRUE(taken);
    // A bitmap can be selected into one DC at a time.
    const selectObject refused(second.get(), bitmap.get());
    EXPECT_FALSE(refused);
    const selectObject noDC(nullptr, bitmap.get());
    EXPECT_FALSE(noDC);
  }
  EXPECT_EQ(GetCurrentObject(second.get(), OBJ_BITMAP), secondOriginal);
  // The successful selection has ended with the scope, so the first DC has let the bitmap go and
  // its owner can delete it.
  EXPECT_NE(GetCurrentObject(first.get(), OBJ_BITMAP), bitmap.get());
}

// A braced list is evaluated from left to right, so the counts stand in the order of the type
// arguments and two results can be compared element by element.
template <typename... Owners>
std::vector<int> liveCountsOf() {
  return {liveHandles<Owners>()...};
}

// A type added here also needs a live owner in the test below, which expects each count to rise by
// exactly one.
std::vector<int> liveCounts() {
  return liveCountsOf<fontHandle, bitmapHandle, brushHandle, penHandle, regionHandle, memoryDC,
                      windowDC, iconHandle, menuHandle, regKey, ownedHandle, internetHandle>();
}

TEST(HandleCounts, ComeBackToTheirStartAfterAScope) {
  const std::vector<int> start = liveCounts();
  {
    const fontHandle font(makeFont());
    const bitmapHandle bitmap(makeBitmap());
    const brushHandle brush(CreateSolidBrush(RGB(1, 2, 3)));
    const penHandle pen(CreatePen(PS_SOLID, 1, RGB(1, 2, 3)));
    const regionHandle region(CreateRectRgn(0, 0, 10, 10));
    const memoryDC dc(CreateCompatibleDC(nullptr));
    // A null window means the whole screen, so this owner holds a valid DC although its window is
    // null.
    const windowDC screen(nullptr);
    const iconHandle icon(makeIcon());
    const menuHandle menu(CreatePopupMenu());
    const regKey key(openSoftwareKey());
    const ownedHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, GetCurrentProcessId()));
    const internetHandle session(makeSession());
    // Checked before the counts, because a failed creation would otherwise show up only as a count
    // that is one short.
    ASSERT_TRUE(font && bitmap && brush && pen && region && dc && screen && icon && menu && key &&
                process && session);

    // Owners without a handle, as a failed creation leaves them, count nothing.
    const fontHandle none;
    const bitmapHandle failed(nullptr);
    const windowDC unused;

    std::vector<int> oneMore = start;
    for (int& count : oneMore) ++count;
    EXPECT_EQ(liveCounts(), oneMore);
  }
  EXPECT_EQ(liveCounts(), start);
}

}  // namespace
