// The Windows platform's decoding of the title (win32_decode.cpp): its code page 932 text for the
// wide API. Key messages are win32_keys.h's.
#pragma once

#include <windows.h>

#include <string>

// Decodes text in a code page for the wide Windows API. Bytes that are not valid in the code page
// become U+30FB or U+FFFD, as Windows decides; false (and nothing in `wide`) only when Windows
// cannot convert at all, as for a code page it does not have.
bool Win32WideFromCodePage(UINT code_page, const std::string& text, std::wstring& wide);
// The same for code page 932 (Shift-JIS), whatever the system's own code page.
bool Win32WideFromCp932(const std::string& cp932, std::wstring& wide);
