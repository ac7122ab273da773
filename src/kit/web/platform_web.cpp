// The kit's platform in a web page: the seam's six functions over the page's canvas and a little
// JavaScript (platform_web.js), built with emscripten. The loop's one wait is the flip's sleep,
// where ASYNCIFY hands the browser its turn until the next animation frame.
// Needs: emscripten with ASYNCIFY, platform_web.js as --pre-js, a page with <canvas
// id="corvantis">. Cannot: fullscreen (the program is windowed), keys held before the page had
// focus, a close the browser gives no pagehide for.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "kit/platform.h"
#include "kit/web/web_fit.h"
#include "kit/web/web_keys.h"
#include "kit/web/web_pixels.h"

namespace {

// What CorvantisWeb.open returns, and the kinds of its queued events (platform_web.js).
constexpr int kOpened = 0;
constexpr int kNoCanvas = 1;
constexpr int kEventNone = 0;
constexpr int kEventKeyDown = 1;
constexpr int kEventKeyUp = 2;
constexpr int kEventFocusLost = 3;
constexpr int kEventShown = 4;
constexpr int kEventRefit = 5;
constexpr int kEventClosing = 6;
// Longer than any KeyboardEvent.code the table names; longer codes are cut and match none.
constexpr int kCodeSize = 32;

// clang-format off
EM_JS(int, WebOpen, (const char* title, int title_length, int width, int height), {
  const bytes = HEAPU8.slice(title, title + title_length);
  return CorvantisWeb.open(new TextDecoder('shift_jis').decode(bytes), width, height);
});
EM_JS(void, WebReadKey, (const char* code), {
  CorvantisWeb.readKeys.add(UTF8ToString(code));
});
EM_JS(double, WebDevicePixelRatio, (), { return devicePixelRatio; });
EM_JS(int, WebViewportWidth, (), { return innerWidth; });
EM_JS(int, WebViewportHeight, (), { return innerHeight; });
EM_JS(void, WebPlaceCanvas, (double left, double top, double width, double height), {
  CorvantisWeb.place(left, top, width, height);
});
EM_JS(int, WebNextEvent, (char* code, int code_size), {
  const event = CorvantisWeb.events.shift();
  if (!event) return 0;
  stringToUTF8(event.code, code, code_size);
  return event.kind;
});
EM_JS(void, WebPutPixels, (const uint8_t* bytes, int width, int height), {
  CorvantisWeb.present(new Uint8ClampedArray(HEAPU8.buffer, bytes, width * height * 4), width,
                       height);
});
EM_ASYNC_JS(void, WebWaitForFrames, (double deadline_ms), {
  await CorvantisWeb.waitForFrames(deadline_ms);
});
EM_JS(void, WebShut, (), { CorvantisWeb.shut(); });
// clang-format on

struct WebWindow {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // the last presented screen as ImageData bytes
};

WebWindow g_window;

void FitToPage() {
  const CanvasBox box = FitCanvas(WebDevicePixelRatio(), WebViewportWidth(), WebViewportHeight(),
                                  g_window.width, g_window.height);
  WebPlaceCanvas(box.left, box.top, box.width, box.height);
}

}  // namespace

StartError PlatformOpenWindow(const KitSettings& settings) {
  const int opened =
      WebOpen(settings.title_cp932.data(), static_cast<int>(settings.title_cp932.size()),
              settings.width, settings.height);
  if (opened != kOpened) {
    return StartFailure(kCannotOpen, opened == kNoCanvas
                                         ? "the page has no <canvas id=\"corvantis\">"
                                         : "the page's canvas gives no 2D context");
  }
  g_window = {settings.width, settings.height, {}};
  for (const DomKey& key : DomKeys()) WebReadKey(key.code);
  FitToPage();
  return {};
}

void PlatformCloseWindow() {
  WebShut();
  g_window = {};
}

void PlatformPumpEvents() {
  char code[kCodeSize];
  for (int kind; (kind = WebNextEvent(code, kCodeSize)) != kEventNone;) {
    switch (kind) {
      case kEventKeyDown:
      case kEventKeyUp:
        KitOnKey(KitCodeOfDomCode(code), kind == kEventKeyDown);
        break;
      case kEventFocusLost:
        KitOnFocusLost();
        break;
      case kEventShown:
        KitOnRepaintNeeded();
        break;
      case kEventRefit:
        FitToPage();
        break;
      case kEventClosing:
        KitOnQuitRequest();
        break;
      default:
        break;
    }
  }
}

void PlatformPresent(const DrawScreen& screen) {
  ToCanvasBytes(screen, g_window.bytes);
  WebPutPixels(g_window.bytes.data(), screen.width, screen.height);
}

// The canvas takes RGBA bytes: always a copy.
LentScreen PlatformLendScreen(const uint32_t* /*shown*/) { return {}; }
void PlatformPresentLent() {}

int64_t PlatformNowNs() { return static_cast<int64_t>(emscripten_get_now() * kNsPerMs); }

void PlatformSleepUntilNs(int64_t deadline_ns) {
  WebWaitForFrames(static_cast<double>(deadline_ns) / kNsPerMs);
}
