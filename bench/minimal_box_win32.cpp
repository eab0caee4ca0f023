// A program of nothing but a message box, shown MINIMAL_BOX_COUNT times (an environment
// variable) one after the other; after each answer it writes the number of answers so far into
// answers.txt in its working folder. alarm_answer_bench_win32 clicks it as it clicks velmot.exe's
// alarm box, so the two figures side by side show what Wine itself holds.
#include <windows.h>

#include <cstdlib>
#include <string>

int wmain() {
  wchar_t count_text[16] = {};
  if (!GetEnvironmentVariableW(L"MINIMAL_BOX_COUNT", count_text, 16)) return 2;
  const int count = _wtoi(count_text);
  for (int i = 1; i <= count; ++i) {
    MessageBoxW(nullptr, L"A box of a minimal program.", L"Minimal Box", MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
    const std::string answers = std::to_string(i);
    const HANDLE file = CreateFileW(L"answers.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    WriteFile(file, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr);
    CloseHandle(file);
  }
  return 0;
}
