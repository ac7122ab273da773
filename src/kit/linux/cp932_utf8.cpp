// Code page 932 text to UTF-8, which the Linux window systems take for a window's title.
#include "kit/linux/cp932_utf8.h"

#include <iconv.h>

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Appends the UTF-8 of the `length` bytes at `in` if they make one character; false if not.
bool AppendDecoded(iconv_t cd, const char* in, size_t length, std::string& out) {
  if (cd == kNoConverter) return false;
  char in_copy[2] = {in[0], length == 2 ? in[1] : '\0'};
  char utf8[8];
  char* in_ptr = in_copy;
  char* out_ptr = utf8;
  size_t in_left = length;
  size_t out_left = sizeof(utf8);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
      in_left != 0) {
    return false;
  }
  out.append(utf8, out_ptr);
  return true;
}

}  // namespace

std::string Cp932ToUtf8(const std::string& cp932) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  size_t i = 0;
  while (i < cp932.size()) {
    const unsigned char byte = static_cast<unsigned char>(cp932[i]);
    // A lead byte takes its trail byte with it only when the pair decodes; otherwise the lead
    // byte alone becomes U+FFFD and the next byte is read on its own.
    if (IsLeadByte(byte) && i + 1 < cp932.size() && AppendDecoded(cd, &cp932[i], 2, out)) {
      i += 2;
      continue;
    }
    if (!AppendDecoded(cd, &cp932[i], 1, out)) {
      if (byte < 0x80) {
        out += static_cast<char>(byte);
      } else {
        out += kReplacement;
      }
    }
    ++i;
  }
  if (cd != kNoConverter) iconv_close(cd);
  return out;
}
