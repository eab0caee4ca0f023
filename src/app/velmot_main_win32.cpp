// velmot.exe: a windowed program without arguments.
#include <windows.h>

#include "app/startup_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return velmot::app::run_velmot(); }
