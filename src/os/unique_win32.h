// Move-only owners for Win32 handles. Only *_win32.cpp files include this.
#pragma once

#include <windows.h>

#include <utility>

namespace velmot::os {

// Holds one handle and passes it to Close exactly when the owner is destroyed, reset or assigned
// over, unless the value equals Invalid. Moving goes through release, which leaves the source at
// Invalid, so two owners do not close the same handle. The aliases below pair each handle type
// with its closing call, so choosing the wrong alias means closing with the wrong function.
template <class T, auto Close, T Invalid = T{}>
class Unique {
 public:
  Unique() = default;
  explicit Unique(T v) noexcept : v_(v) {}
  Unique(Unique&& o) noexcept : v_(o.release()) {}
  Unique& operator=(Unique&& o) noexcept {
    // release runs before reset, so moving an owner onto itself empties it first, closes nothing
    // and puts the handle back.
    reset(o.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;
  ~Unique() { reset(); }

  void reset(T v = Invalid) noexcept {
    if (v_ != Invalid) Close(v_);
    v_ = v;
  }
  // The caller takes over closing the returned handle.
  [[nodiscard]] T release() noexcept { return std::exchange(v_, Invalid); }
  T get() const noexcept { return v_; }
  explicit operator bool() const noexcept { return v_ != Invalid; }

 private:
  T v_ = Invalid;
};

namespace detail {
// These wrappers drop the result of the call, so a failed close goes unnoticed.
inline void close_handle(HANDLE h) noexcept { ::CloseHandle(h); }
inline void find_close(HANDLE h) noexcept { ::FindClose(h); }
inline void destroy_window(HWND h) noexcept { ::DestroyWindow(h); }
inline void destroy_menu(HMENU h) noexcept { ::DestroyMenu(h); }
inline void destroy_icon(HICON h) noexcept { ::DestroyIcon(h); }
inline void delete_gdi(HGDIOBJ h) noexcept { ::DeleteObject(h); }
inline void local_free(HLOCAL h) noexcept { ::LocalFree(h); }
inline void delete_dc(HDC h) noexcept { ::DeleteDC(h); }
}  // namespace detail

// Store nullptr for "none": CreateFileW's INVALID_HANDLE_VALUE is turned into nullptr at the call.
using UniqueHandle = Unique<HANDLE, &detail::close_handle>;
using UniqueFindHandle = Unique<HANDLE, &detail::find_close>;
using UniqueHwnd = Unique<HWND, &detail::destroy_window>;
using UniqueMenu = Unique<HMENU, &detail::destroy_menu>;
using UniqueIcon = Unique<HICON, &detail::destroy_icon>;
using UniqueGdiObject = Unique<HGDIOBJ, &detail::delete_gdi>;
using UniqueLocal = Unique<HLOCAL, &detail::local_free>;
// A memory device context of CreateCompatibleDC.
using UniqueDc = Unique<HDC, &detail::delete_dc>;

// Without this mapping a failed open would test as true and be passed to CloseHandle.
inline UniqueHandle own_file_handle(HANDLE h) noexcept { return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h); }

}  // namespace velmot::os
