// The Windows platform's decoders, apart so tests can reach them: the title's code page 932 text
// for the wide API (key messages are win32_keys.h's).
#pragma once

#include <windows.h>

#include <string>

// Decodes code page 932 (Shift-JIS) text for the wide Windows API, whatever the system's own code
// page. Bytes that are not code page 932 become U+30FB or U+FFFD, as Windows decides.
std::wstring WideFromCp932(const std::string& cp932);
