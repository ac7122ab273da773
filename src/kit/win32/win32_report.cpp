// Start-up failures on Windows (win32_report.h).
//
// Needs: user32 for the message box.
// Cannot: tell whether anyone reads a standard error that exists: a redirected one (a test harness,
// a console) counts as read, so a program run that way never waits on a box.
#include "kit/win32/win32_report.h"

#include <windows.h>

namespace {

// The line is ASCII: the kit's own words and a number.
std::wstring WidenAscii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Whether the standard error handle leads somewhere: a console, a pipe or a file.
bool HasStandardError() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  return error != nullptr && error != INVALID_HANDLE_VALUE &&
         GetFileType(error) != FILE_TYPE_UNKNOWN;
}

}  // namespace

StartError Win32ShownToUser(const StartError& why, const std::wstring& caption) {
  if (HasStandardError()) return why;
  const std::wstring line = WidenAscii(why);
  MessageBoxW(nullptr, line.c_str(), caption.empty() ? nullptr : caption.c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return why;
}
