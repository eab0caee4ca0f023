// The process's GDI+ session: started when an image is first drawn, ended on request or when
// the owner goes. Header-only, so the panel's drawing uses it without linking the shell.
#pragma once

#include <windows.h>

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

namespace velmot::ui {

class GdiplusSession {
 public:
  GdiplusSession() = default;
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  ~GdiplusSession() { end(); }

  // Starts the session unless one runs (version 1, no debug callback, GDI+'s own background
  // thread, no external codecs); false when GDI+ refuses.
  bool start() {
    if (token_ != 0) return true;
    Gdiplus::GdiplusStartupInput input(nullptr, FALSE, TRUE);
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    token_ = token;
    return true;
  }
  void end() {
    if (token_ == 0) return;
    Gdiplus::GdiplusShutdown(token_);
    token_ = 0;
  }
  bool running() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace velmot::ui
