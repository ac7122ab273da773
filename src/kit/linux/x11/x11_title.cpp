// The window's title: _NET_WM_NAME as UTF-8 for window managers that follow EWMH, and WM_NAME for
// tools that read only the ICCCM name, as COMPOUND_TEXT, which carries any character a reader's
// locale can show (typed STRING, Latin-1, the ideographic space would read "ã\302\200\302\200" in
// the C locale the kit runs in). A title of ASCII and JIS X 0208 is encoded here from its code
// page 932 bytes, which map onto JIS X 0208 by arithmetic: Xlib's converter reads its locale
// database first, a millisecond before the first frame.
//
// Needs: Xlib's text conversion for other titles, which encodes them in COMPOUND_TEXT in any
// locale. Cannot: show in WM_NAME characters that no character set of COMPOUND_TEXT holds; those
// Xlib leaves as its default character.
#include "kit/linux/x11/x11_title.h"

#include "kit/linux/cp932_utf8.h"
#include "kit/linux/x11/x11_library.h"

namespace {

// COMPOUND_TEXT's designations of the left half: ASCII, and JIS X 0208-1983 (94 x 94).
constexpr std::string_view kToAscii = "\x1b(B";
constexpr std::string_view kToJis = "\x1b$(B";
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD: no such character

bool IsPrintableAscii(unsigned char byte) { return byte >= 0x20 && byte <= 0x7E; }

// The Shift-JIS lead bytes of JIS X 0208's rows: 1 to 8 (symbols, kana, Greek, Cyrillic, box
// drawing) and 16 to 84 (kanji). Rows 9 to 15 hold the vendors' characters in code page 932.
bool IsJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x84) || (byte >= 0x88 && byte <= 0x9F) ||
         (byte >= 0xE0 && byte <= 0xEA);
}

bool IsTrailByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The JIS X 0208 row and cell bytes (0x21 to 0x7E each) of a Shift-JIS pair.
std::string JisOfShiftJis(unsigned char lead, unsigned char trail) {
  int row = (lead <= 0x9F ? lead - 0x70 : lead - 0xB0) * 2;
  int cell = trail - (trail >= 0x80 ? 1 : 0);
  if (cell >= 0x9E) {
    cell -= 0x7D;
  } else {
    row -= 1;
    cell -= 0x1F;
  }
  return {static_cast<char>(row), static_cast<char>(cell)};
}

}  // namespace

std::optional<std::string> X11CompoundTextOfCp932(std::string_view cp932) {
  std::string text;
  bool in_jis = false;
  for (size_t i = 0; i < cp932.size(); ++i) {
    const auto byte = static_cast<unsigned char>(cp932[i]);
    if (IsPrintableAscii(byte)) {
      if (in_jis) text += kToAscii;
      in_jis = false;
      text += static_cast<char>(byte);
      continue;
    }
    if (i + 1 == cp932.size() || !IsJisLeadByte(byte)) return std::nullopt;
    const auto trail = static_cast<unsigned char>(cp932[i + 1]);
    // A cell JIS X 0208 leaves empty code page 932 leaves empty too: the pair does not decode.
    if (!IsTrailByte(trail) ||
        Cp932ToUtf8(std::string(cp932.substr(i, 2))).starts_with(kReplacement)) {
      return std::nullopt;
    }
    if (!in_jis) text += kToJis;
    in_jis = true;
    text += JisOfShiftJis(byte, trail);
    ++i;
  }
  if (in_jis) text += kToAscii;
  return text;
}

void X11SetTitle(Display* display, Window window, const std::string& utf8_title,
                 const std::string& cp932_title) {
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8_title.data()),
                  static_cast<int>(utf8_title.size()));
  if (const std::optional<std::string> compound = X11CompoundTextOfCp932(cp932_title)) {
    XChangeProperty(display, window, XA_WM_NAME, XInternAtom(display, "COMPOUND_TEXT", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(compound->data()),
                    static_cast<int>(compound->size()));
    return;
  }
  char* list[] = {const_cast<char*>(utf8_title.c_str())};
  XTextProperty name{};
  // Negative: no conversion at all (out of memory, no locale); _NET_WM_NAME still names it.
  if (Xutf8TextListToTextProperty(display, list, 1, XCompoundTextStyle, &name) < 0) return;
  XSetWMName(display, window, &name);
  XFree(name.value);
}
