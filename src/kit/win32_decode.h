// The Windows platform's decoders, apart so tests can reach them: the title's code page 932 text
// for the wide API, and key messages' scan codes in the kit's numbering.
#pragma once

#include <windows.h>

#include <string>

// Decodes code page 932 (Shift-JIS) text for the wide Windows API, whatever the system's own code
// page. Bytes that are not code page 932 become U+30FB or U+FFFD, as Windows decides.
std::wstring WideFromCp932(const std::string& cp932);
// The kit's key code of a WM_KEYDOWN / WM_KEYUP message: its scan code (lParam bits 16-23) and
// extended flag (bit 24) through the numbering every platform shares (key_codes.h).
int DirectInputCodeFromKeyMessage(LPARAM lparam);
