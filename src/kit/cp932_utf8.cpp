// Code page 932 text to UTF-8, which the Linux window systems take for a window's title.
#include "kit/cp932_utf8.h"

#include <iconv.h>

std::string Cp932ToUtf8(const std::string& cp932) {
  constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  size_t i = 0;
  while (i < cp932.size()) {
    const unsigned char byte = static_cast<unsigned char>(cp932[i]);
    // A lead byte of a two-byte character takes its trail byte with it.
    const bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    const size_t length = (lead && i + 1 < cp932.size()) ? 2 : 1;
    char in[2] = {cp932[i], length == 2 ? cp932[i + 1] : '\0'};
    char utf8[8];
    char* in_ptr = in;
    char* out_ptr = utf8;
    size_t in_left = length;
    size_t out_left = sizeof(utf8);
    if (cd != reinterpret_cast<iconv_t>(-1) &&
        iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1) &&
        in_left == 0) {
      out.append(utf8, out_ptr);
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      out += kReplacement;
    }
    i += length;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}
