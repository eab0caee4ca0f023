// The process's GDI+ session: started when an image is first drawn, ended on request or when
// the owner goes.
#pragma once

#include <windows.h>

namespace velmot::app {

class GdiplusSession {
 public:
  GdiplusSession() = default;
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  ~GdiplusSession() { end(); }

  // Starts the session unless one runs; false when GDI+ refuses.
  bool start();
  void end();
  bool running() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace velmot::app
