// Title text for the Linux window systems, which take UTF-8.
#pragma once

#include <string>

// Decodes code page 932 (Shift-JIS) text: the common characters from the kit's table, the rest
// with iconv. Characters that decode to none become U+FFFD; ASCII is always kept.
std::string Cp932ToUtf8(const std::string& cp932);
