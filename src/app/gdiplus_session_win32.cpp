#include "app/gdiplus_session_win32.h"

// gdiplus.h needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

namespace velmot::app {

bool GdiplusSession::start() {
  if (token_ != 0) return true;
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  token_ = token;
  return true;
}

void GdiplusSession::end() {
  if (token_ == 0) return;
  Gdiplus::GdiplusShutdown(token_);
  token_ = 0;
}

}  // namespace velmot::app
