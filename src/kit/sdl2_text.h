// Text conversion for the SDL2 platform, which hands SDL UTF-8.
#pragma once

#include <string>

// Decodes code page 932 (Shift-JIS) text with iconv. Characters iconv cannot decode become
// U+FFFD; ASCII is always kept.
std::string Cp932ToUtf8(const std::string& cp932);
