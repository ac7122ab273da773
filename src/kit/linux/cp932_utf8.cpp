// Code page 932 text to UTF-8, which the Linux window systems take for a window's title. The
// common characters come from the kit's own table; iconv's converter, which loads a module and
// its cache (about 0.1 ms and 0.1 MiB), is opened only for the others.
#include "kit/linux/cp932_utf8.h"

#include <iconv.h>

#include "kit/linux/cp932_common.h"

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

bool IsLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The converter, opened at the first character the table does not hold.
struct Converter {
  iconv_t cd = kNoConverter;
  bool opened = false;
};

iconv_t Open(Converter& converter) {
  if (!converter.opened) {
    converter.cd = iconv_open("UTF-8", "CP932");
    converter.opened = true;
  }
  return converter.cd;
}

// Appends the UTF-8 of the `length` bytes at `in` if they make one character; false if not.
bool AppendDecoded(Converter& converter, const char* in, size_t length, std::string& out) {
  const auto lead = static_cast<unsigned char>(in[0]);
  if (length == 2 && Cp932IsCommonLead(lead)) {
    // The table holds every character of these lead bytes.
    const char32_t c = Cp932CommonPair(lead, static_cast<unsigned char>(in[1]));
    if (c != 0) AppendUtf8(c, out);
    return c != 0;
  }
  if (length == 1 && Cp932IsCommonByte(lead)) {
    AppendUtf8(Cp932CommonByte(lead), out);
    return true;
  }
  const iconv_t cd = Open(converter);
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
  Converter converter;
  size_t i = 0;
  while (i < cp932.size()) {
    const unsigned char byte = static_cast<unsigned char>(cp932[i]);
    // A lead byte takes its trail byte with it only when the pair decodes; otherwise the lead
    // byte alone becomes U+FFFD and the next byte is read on its own.
    if (IsLeadByte(byte) && i + 1 < cp932.size() && AppendDecoded(converter, &cp932[i], 2, out)) {
      i += 2;
      continue;
    }
    if (!AppendDecoded(converter, &cp932[i], 1, out)) {
      if (byte < 0x80) {
        out += static_cast<char>(byte);
      } else {
        out += kReplacement;
      }
    }
    ++i;
  }
  if (converter.cd != kNoConverter) iconv_close(converter.cd);
  return out;
}
