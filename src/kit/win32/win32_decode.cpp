// The title's code page 932 text decoded for the wide Windows API (win32_decode.h).
//
// Needs: kernel32's MultiByteToWideChar, and code page 932 in the system's tables (every Windows
// has it, whatever its language).
// Cannot: say which bytes were not valid in the code page: Windows puts a character in their place.
#include "kit/win32/win32_decode.h"

namespace {

constexpr UINT kCodePage932 = 932;

}  // namespace

bool Win32WideFromCodePage(UINT code_page, const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int wide_length = MultiByteToWideChar(code_page, 0, text.data(), length, nullptr, 0);
  if (wide_length <= 0) return false;
  wide.resize(static_cast<size_t>(wide_length));
  if (MultiByteToWideChar(code_page, 0, text.data(), length, wide.data(), wide_length) !=
      wide_length) {
    wide.clear();
    return false;
  }
  return true;
}

bool Win32WideFromCp932(const std::string& cp932, std::wstring& wide) {
  return Win32WideFromCodePage(kCodePage932, cp932, wide);
}
