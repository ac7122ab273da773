#!/usr/bin/python3
# The web build (build-web/, CMake's CORVANTIS_WEB_DIR) in headless Chromium, which
# webharness.py drives over its DevTools pipe, as the user corvantis-test with Chromium's sandbox
# (checked), the page served by a local HTTP server of the case's own and its picture read from
# screenshots at device pixels: the title, the lattice exact at devicePixelRatio 1, 1.25, 1.5, 2
# and 3 and at 2 in a view too small for 2 (the naive 800 x 600 CSS box, blurred at 1.25 and 1.5,
# its checker's negative control), a new ratio while it runs, Escape by its physical key whatever
# it types (status 0 in words and in data-exit-status), the other keys ignored (a Caps Lock that
# types Escape among them) with the browser's keys left to it, no frames while minimised, the page
# closing, the start-up failure on a page with no canvas (-1 and the one line), and the web zip
# served unpacked as a user would, at 1, 1.5 and 2. No case may leave a console error.
import contextlib
import os
import shutil
import tempfile
import time
import zipfile

import harness
import webharness
from harness import check

# The CSS viewport of the lattice cases: whole device pixels at every ratio below.
VIEW = (1024, 768)
ZIP_NAME = "corvantis-0.01-web.zip"
HIDDEN_SECONDS = 2
# What the page's end looks like in words.
ENDED = "Corvantis ended: status {}"

COUNT_TURNS = """(() => {
  const web = CorvantisWeb;
  if (web.turns !== undefined) return true;
  web.turns = 0;
  const wait = web.waitForFrames.bind(web);
  web.waitForFrames = (deadline) => { web.turns++; return wait(deadline); };
  return true;
})()"""


@contextlib.contextmanager
def page(options, ratio=1, view=VIEW, directory=None, path="index.html", errors_allowed=False):
    """The program's page served by a server of its own and opened in Chromium at `ratio` in a
    `view` of CSS pixels; when the case is done, the page's console must hold no error."""
    served = webharness.Served(directory or options.program)
    try:
        with webharness.Browser(options.artifacts, f"chromium-{options.case}") as browser:
            browser.set_view(*view, ratio)
            browser.open(served.url + path)
            yield browser
            if not errors_allowed:
                errors = browser.console_errors()
                check(not errors, f"the page's console has errors: {errors}")
    finally:
        served.close()


def wait_running(browser, ratio, view=VIEW):
    """The program running, its flips counted (CorvantisWeb.turns), at the ratio and view the case
    set."""
    browser.wait_for("typeof CorvantisWeb == 'object' && CorvantisWeb.canvas !== null",
                     "the canvas taken", webharness.START_SECONDS)
    browser.evaluate(COUNT_TURNS)
    got = browser.evaluate("[devicePixelRatio, innerWidth, innerHeight]")
    check(got == [ratio, *view], f"the page's devicePixelRatio and view are {got}, not "
                                 f"{[ratio, *view]}")
    wait_turns(browser, 3, "frames while running")


def turns(browser):
    return browser.evaluate("CorvantisWeb.turns")


def wait_turns(browser, count, what, seconds=harness.EXIT_SECONDS):
    start = turns(browser)
    browser.wait_for(f"CorvantisWeb.turns >= {start + count}", what, seconds)


def check_running(browser):
    status = browser.evaluate("document.documentElement.dataset.exitStatus")
    check(status is None, f"the program ended (status {status})")
    wait_turns(browser, 2, "frames after the keys")


def expect_end(browser, status):
    browser.wait_for("document.documentElement.dataset.exitStatus !== undefined", "the end")
    got = browser.evaluate("document.documentElement.dataset.exitStatus")
    check(got == str(status), f"the page says status {got}, not {status}")
    words = browser.evaluate("document.body.innerText")
    check(ENDED.format(status) in words, f"the page does not say it ended: {words!r}")
    return words


def key(browser, code, key_name, virtual_code, modifiers=0):
    for kind in ("rawKeyDown", "keyUp"):
        browser.call("Input.dispatchKeyEvent", type=kind, code=code, key=key_name,
                     windowsVirtualKeyCode=virtual_code, modifiers=modifiers)


def expected_scale(ratio, view):
    """The largest whole scale at most floor(ratio) at which the picture fits the view."""
    device = [int(side * ratio + 1e-6) for side in view]
    scale = max(1, int(ratio + 1e-6))
    while scale > 1 and (harness.WIDTH * scale > device[0] or harness.HEIGHT * scale > device[1]):
        scale -= 1
    return scale


# --- the cases ------------------------------------------------------------------------------------


def title(options):
    with page(options) as browser:
        wait_running(browser, 1)
        got = browser.evaluate("document.title")
        check(got == harness.TITLE, f"the title is {got!r}, not {harness.TITLE!r}")


def naive_box_is_caught(browser, artifacts, name):
    """The checker's negative control: the same page with the canvas in the usual 800 x 600 CSS
    box, smoothed, is blurred at a fractional ratio, and the checker must say so."""
    browser.evaluate("(() => { const s = document.getElementById('corvantis').style;"
                     " s.width = '800px'; s.height = '600px'; s.imageRendering = 'auto';"
                     " s.left = '0px'; s.top = '0px'; })()")
    (_, _, width, _), _ = webharness.canvas_place(browser)
    check(round(width) != harness.WIDTH, "the naive box did not take: the control proves nothing")
    picture = browser.screenshot()
    wrong, _, greys = webharness.compare_with_lattice(picture, 1, (0, 0))
    check(wrong and greys, f"the checker passed the naive box ({wrong} rows, {greys} grey)")
    print(f"{name}: the naive 800 x 600 CSS box: {wrong} rows wrong, {greys} pixels grey")


def lattice_case(ratio, view=VIEW, control=False):
    def case(options):
        with page(options, ratio, view) as browser:
            wait_running(browser, ratio, view)
            scale = expected_scale(ratio, view)
            webharness.expect_lattice_on_page(browser, options.artifacts, options.case, scale)
            if control:
                naive_box_is_caught(browser, options.artifacts, options.case)
    return case


def rescaled(options):
    """devicePixelRatio changed while it runs (a zoom, a move to a denser screen): refitted."""
    with page(options, 1) as browser:
        wait_running(browser, 1)
        webharness.expect_lattice_on_page(browser, options.artifacts, "rescaled-1", 1)
        for ratio in (2, 1.5, 3):
            browser.set_view(*VIEW, ratio)
            browser.wait_for(f"devicePixelRatio == {ratio}", f"the ratio {ratio} taken")
            check_running(browser)
            webharness.expect_lattice_on_page(browser, options.artifacts, f"rescaled-{ratio}",
                                              expected_scale(ratio, VIEW))


FOCUSED = "document.activeElement && document.activeElement.id == 'corvantis'"


def escape(options):
    """The canvas has the focus on load and again on a click; Escape ends it with 0, in words."""
    with page(options) as browser:
        wait_running(browser, 1)
        check(browser.evaluate(FOCUSED), "the canvas has no focus on load")
        browser.evaluate("document.activeElement.blur(), true")
        check(not browser.evaluate(FOCUSED), "the canvas kept the focus: the click proves nothing")
        (left, top, width, height), ratio = webharness.canvas_place(browser)
        for kind in ("mousePressed", "mouseReleased"):
            browser.call("Input.dispatchMouseEvent", type=kind, button="left", clickCount=1,
                         x=(left + width / 2) / ratio, y=(top + height / 2) / ratio)
        browser.wait_for(FOCUSED, "the focus back on the canvas after a click")
        key(browser, "Escape", "Escape", 27)
        expect_end(browser, 0)
        check(browser.evaluate("document.getElementById('corvantis').hidden"),
              "the canvas still shows after the end")


# (code, key, virtual key code, modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift)
OTHER_KEYS = [("KeyA", "a", 65, 0), ("KeyQ", "a", 65, 0), ("Digit1", "&", 49, 0),
              ("Space", " ", 32, 0), ("Enter", "Enter", 13, 0), ("ArrowLeft", "ArrowLeft", 37, 0),
              ("ShiftLeft", "Shift", 16, 8), ("F5", "F5", 116, 0),
              ("KeyR", "r", 82, 2), ("ArrowLeft", "ArrowLeft", 37, 1),
              ("AudioVolumeMute", "AudioVolumeMute", 173, 0),
              # Caps Lock where caps:swapescape makes it type Escape.
              ("CapsLock", "Escape", 27, 0)]
# Whether the kit takes the key's browser action: the keys it reads, bare.
TAKEN = {"KeyA": True, "KeyQ": True, "Digit1": True, "Space": True, "Enter": True,
         "ArrowLeft": True, "ShiftLeft": True, "F5": False, "KeyR": False,
         "AudioVolumeMute": False, "CapsLock": True}

RECORD_DEFAULTS = """(() => {
  window.taken = [];
  addEventListener('keydown', (e) => taken.push([e.code, e.defaultPrevented,
                                                 e.ctrlKey || e.altKey || e.metaKey]));
  return true;
})()"""


def other_keys(options):
    """Only the physical Escape key ends it: not the keys around it, not a key that types Escape,
    and the browser keeps its shortcuts (F keys, Ctrl and Alt combinations) and unread keys."""
    with page(options) as browser:
        wait_running(browser, 1)
        browser.evaluate(RECORD_DEFAULTS)
        for code, key_name, virtual_code, modifiers in OTHER_KEYS:
            key(browser, code, key_name, virtual_code, modifiers)
        check_running(browser)
        taken = browser.evaluate("taken")
        check([t[0] for t in taken] == [k[0] for k in OTHER_KEYS],
              f"the page saw the keys {[t[0] for t in taken]}")
        for code, prevented, combined in taken:
            want = TAKEN[code] and not combined
            check(prevented == want, f"{code}{' with a modifier' if combined else ''}: the "
                                     f"browser's action {'taken' if prevented else 'left'}")
        # The physical Esc key where caps:swapescape makes it type Caps Lock: it ends.
        key(browser, "Escape", "CapsLock", 20)
        expect_end(browser, 0)


def close(options):
    """The page closing (pagehide) is the window's close: the loop ends, status 0."""
    with page(options) as browser:
        wait_running(browser, 1)
        browser.evaluate("dispatchEvent(new PageTransitionEvent('pagehide')), true")
        expect_end(browser, 0)


def hidden(options):
    """Minimised, the page is hidden and draws no frames; shown again, it draws and ends."""
    with page(options) as browser:
        wait_running(browser, 1)
        window = browser.call("Browser.getWindowForTarget", session=False,
                              targetId=browser.target_id)["windowId"]
        browser.call("Browser.setWindowBounds", session=False, windowId=window,
                     bounds={"windowState": "minimized"})
        browser.wait_for("document.visibilityState == 'hidden'", "the page hidden")
        before = turns(browser)
        start = time.monotonic()
        while time.monotonic() - start < HIDDEN_SECONDS:
            # At most the frame that was being waited for when it went.
            check(turns(browser) <= before + 1, f"{turns(browser) - before} frames while hidden")
            time.sleep(0.1)
        browser.call("Browser.setWindowBounds", session=False, windowId=window,
                     bounds={"windowState": "normal"})
        browser.wait_for("document.visibilityState == 'visible'", "the page shown")
        wait_turns(browser, 3, "frames once shown again")
        webharness.expect_lattice_on_page(browser, options.artifacts, options.case, 1)
        key(browser, "Escape", "Escape", 27)
        expect_end(browser, 0)


NO_CANVAS_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>no canvas</title>
<link rel="icon" href="data:,"></head>
<body><script src="corvantis.js"></script></body></html>
"""
NO_CANVAS_LINE = 'cannot open a window: the page has no <canvas id="corvantis">'


def no_canvas(options):
    """A page with no canvas: -1 at once, and the one line, on the page and in its console."""
    with tempfile.TemporaryDirectory() as directory:
        for name in ("corvantis.js", "corvantis.wasm"):
            shutil.copy(os.path.join(options.program, name), directory)
        with open(os.path.join(directory, "no_canvas.html"), "w") as f:
            f.write(NO_CANVAS_PAGE)
        os.chmod(directory, 0o755)
        with page(options, directory=directory, path="no_canvas.html",
                  errors_allowed=True) as browser:
            words = expect_end(browser, -1)
            check(NO_CANVAS_LINE in words, f"the page does not say why: {words!r}")
            errors = browser.console_errors()
            check(errors == [NO_CANVAS_LINE], f"the console says {errors}, not the one line")


def served_zip(options):
    """The zip unpacked and served as it is, exact at 1, 1.5 and 2."""
    archive = os.path.join(options.program, ZIP_NAME)
    check(os.path.isfile(archive), f"no {archive}: bash scripts/package.sh makes it")
    with tempfile.TemporaryDirectory() as directory:
        with zipfile.ZipFile(archive) as z:
            names = sorted(z.namelist())
            folder = ZIP_NAME.removesuffix(".zip")
            wanted = sorted(f"{folder}/{n}" for n in ("index.html", "corvantis.js",
                                                      "corvantis.wasm", "LICENSE"))
            check(names == wanted, f"the zip holds {names}, not {wanted}")
            z.extractall(directory)
        os.chmod(directory, 0o755)
        for ratio in (1, 1.5, 2):
            with page(options, ratio, directory=os.path.join(directory, folder)) as browser:
                wait_running(browser, ratio)
                webharness.expect_lattice_on_page(browser, options.artifacts,
                                                  f"{options.case}-{ratio}",
                                                  expected_scale(ratio, VIEW))


CASES = {
    "web_title": title,
    "web_lattice_100": lattice_case(1),
    "web_lattice_125": lattice_case(1.25, control=True),
    "web_lattice_150": lattice_case(1.5, control=True),
    "web_lattice_200": lattice_case(2),
    "web_lattice_300": lattice_case(3, view=(1024, 768)),
    # Too small a view for 2 at ratio 2: the largest whole scale that fits, 1.
    "web_lattice_200_small": lattice_case(2, view=(900, 560)),
    "web_rescaled": rescaled,
    "web_escape": escape,
    "web_other_keys": other_keys,
    "web_close": close,
    "web_hidden": hidden,
    "web_no_canvas": no_canvas,
    "web_zip": served_zip,
}

if __name__ == "__main__":
    raise SystemExit(harness.run_cases(CASES, "The web build in headless Chromium.", seconds=60))
