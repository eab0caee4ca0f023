// velmot.exe: a windowed program without arguments.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "app/startup_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Start-up and shutdown lines end with a line feed alone, as written.
  _setmode(_fileno(stderr), _O_BINARY);
  return velmot::app::run_velmot();
}
