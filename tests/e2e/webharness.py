# The web page's harness: headless Chromium driven over its DevTools pipe (--remote-debugging-pipe,
# NUL-ended JSON) with the standard library alone, started as the test user with Chromium's
# sandbox (as root, Chromium refuses it), the page served from a local HTTP server of the case's
# own, and the page's picture read from screenshots at its device pixels.
import base64
import contextlib
import functools
import http.server
import json
import os
import pwd
import select
import shutil
import subprocess
import tempfile
import threading
import time

import harness
from harness import check

CHROMIUM = "/usr/bin/chromium"
TEST_USER = "corvantis-test"
START_SECONDS = 20
# The network is closed: nothing Chromium would fetch or start on its own.
CHROMIUM_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--no-default-browser-check", "--remote-debugging-pipe"]


class Served:
    """A local HTTP server for a directory, in a thread of its own, logging nothing."""

    def __init__(self, directory):
        handler = functools.partial(Quiet, directory=directory)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Browser:
    """Headless Chromium with one page, driven over the DevTools pipe."""

    def __init__(self, artifacts, log_name="chromium"):
        self.home = tempfile.mkdtemp(prefix="corvantis-web-")
        os.chmod(self.home, 0o755)
        self.events = []
        self.next_id = 0
        self.buffer = b""
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        owner = None
        if os.getuid() == 0:
            try:
                entry = pwd.getpwnam(TEST_USER)
            except KeyError:
                check(False, f"no user {TEST_USER} to run Chromium as: scripts/test.sh makes it")
            owner = (entry.pw_uid, entry.pw_gid)
            os.chown(self.home, *owner)
        profile = os.path.join(self.home, "profile")
        os.mkdir(profile)
        if owner:
            os.chown(profile, *owner)
        os.makedirs(artifacts, exist_ok=True)
        self.log_path = os.path.join(artifacts, f"{log_name}.log")
        env = {"HOME": self.home, "PATH": "/usr/bin:/bin", "XDG_CONFIG_HOME": self.home,
               "XDG_CACHE_HOME": self.home, "LANG": "C.UTF-8"}
        # Chromium reads commands on fd 3 and writes on fd 4: bash moves the pipes there, through
        # fds of its own choosing in case either pipe is on 3 or 4 already (dash takes no fd
        # above 9).
        move = 'exec {r}<&"$1" {w}>&"$2"; exec 3<&$r 4>&$w {r}<&- {w}>&-; shift 2; exec "$@"'
        command = ["/bin/bash", "-c", move, "bash",
                   str(to_browser_read), str(from_browser_write), CHROMIUM, *CHROMIUM_FLAGS,
                   f"--user-data-dir={profile}", "about:blank"]
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(
                command, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                pass_fds=(to_browser_read, from_browser_write),
                user=owner[0] if owner else None, group=owner[1] if owner else None,
                extra_groups=[] if owner else None, start_new_session=True)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.session = None
        try:
            self.attach()
        except BaseException:
            self.close()
            raise

    def attach(self):
        targets = self.call("Target.getTargets", seconds=START_SECONDS)["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self.target_id = page["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=self.target_id,
                                 flatten=True, session=False)["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(f"{domain}.enable")
        self.check_sandboxed()

    def check_sandboxed(self):
        """Chromium's sandbox holds: its renderers run in a user namespace of their own."""
        processes = self.call("SystemInfo.getProcessInfo", session=False)["processInfo"]
        spaces = {p["type"]: os.readlink(f"/proc/{p['id']}/ns/user") for p in processes
                  if p["type"] in ("browser", "renderer")}
        check("renderer" in spaces and spaces["renderer"] != spaces["browser"],
              f"Chromium's renderers are not sandboxed (see {self.log_path})")

    # --- the protocol ----------------------------------------------------------------------------

    def send(self, method, params, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.next_id

    def read_message(self, seconds):
        deadline = time.monotonic() + seconds
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            check(left > 0, "Chromium did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 20)
                check(chunk, f"Chromium closed its pipe (see {self.log_path})")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, seconds=harness.EXIT_SECONDS * 2, session=True, **params):
        wanted = self.send(method, params, session)
        while True:
            message = self.read_message(seconds)
            if message.get("id") == wanted:
                check("error" not in message, f"{method}: {message.get('error')}")
                return message["result"]
            if "method" in message:
                self.events.append(message)

    def pump_events(self):
        """Takes the events Chromium has sent so far without waiting."""
        while True:
            ready, _, _ = select.select([self.from_browser], [], [], 0)
            if not ready and b"\0" not in self.buffer:
                return
            message = self.read_message(1)
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        check("exceptionDetails" not in result, f"{expression}: {result.get('exceptionDetails')}")
        return result["result"].get("value")

    def wait_for(self, expression, what, seconds=harness.EXIT_SECONDS):
        """Evaluates until the expression is truthy; its value."""
        deadline = time.monotonic() + seconds
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            check(time.monotonic() < deadline, f"{what}: not within {seconds} s")
            time.sleep(0.02)

    def console_errors(self):
        """The page's console errors and warnings, uncaught exceptions and failed loads so far."""
        self.pump_events()
        found = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params["type"] in ("error", "warning",
                                                                             "assert"):
                found.append(" ".join(str(a.get("value", a.get("description")))
                                      for a in params["args"]))
            elif method == "Runtime.exceptionThrown":
                found.append(params["exceptionDetails"].get("text", "an exception"))
            elif method == "Log.entryAdded" and params["entry"]["level"] in ("error", "warning"):
                found.append(params["entry"]["text"])
        return found

    # --- the page ---------------------------------------------------------------------------------

    def set_view(self, css_width, css_height, ratio):
        self.call("Emulation.setDeviceMetricsOverride", width=css_width, height=css_height,
                  deviceScaleFactor=ratio, mobile=False)

    def open(self, url):
        self.call("Page.navigate", url=url)

    def screenshot(self):
        """The page's picture at its device pixels: (0xRRGGBB rows, width, height)."""
        data = self.call("Page.captureScreenshot", format="png", optimizeForSpeed=True,
                         seconds=30)["data"]
        return harness.png_rows(base64.b64decode(data))

    def close(self):
        with contextlib.suppress(OSError):
            os.close(self.to_browser)
        with contextlib.suppress(OSError):
            os.close(self.from_browser)
        harness.stop(self.process)
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


# --- the picture ----------------------------------------------------------------------------------

BLACK_PIXEL, WHITE_PIXEL = b"\0\0\0", b"\xff\xff\xff"


def lattice_rows(scale, origin, width):
    """The device rows of the page's picture: the lattice at `scale` from `origin`, black around
    it, as RGB bytes `width` pixels long: a function of the row's y."""
    left, top = origin

    def source_row(y):
        return b"".join(WHITE_PIXEL * scale if harness.on_lattice(x, y) else BLACK_PIXEL * scale
                        for x in range(harness.WIDTH))
    # Three kinds of source row: a horizontal line's, a row crossed by the vertical lines only,
    # and the band below the lattice.
    kinds = {y: source_row(y) for y in (0, 1, harness.HEIGHT - 1)}
    right = max(0, width - left - harness.WIDTH * scale)  # a picture cut short is wrong anyway
    black_row = BLACK_PIXEL * width

    def row(device_y):
        y = (device_y - top) // scale
        if device_y < top or y >= harness.HEIGHT:
            return black_row
        kind = 0 if y <= harness.GRID_BOTTOM and y % harness.GRID_PITCH == 0 else (
            1 if y <= harness.GRID_BOTTOM else harness.HEIGHT - 1)
        return (BLACK_PIXEL * left + kinds[kind] + BLACK_PIXEL * right)[:width * 3]
    return row


def neither_black_nor_white(row):
    return sum(1 for i in range(0, len(row), 3) if row[i:i + 3] not in (BLACK_PIXEL, WHITE_PIXEL))


def compare_with_lattice(picture, scale, origin):
    """(rows that differ, the first of them, pixels neither black nor white in the picture)."""
    rows, width, height = picture
    expected = lattice_rows(scale, origin, width)
    wrong = [y for y in range(height) if rows[y] != expected(y)]
    greys = sum(neither_black_nor_white(rows[y]) for y in wrong)
    return len(wrong), (wrong[0] if wrong else None), greys


def save_picture(picture, artifacts, name):
    rows, width, height = picture
    os.makedirs(artifacts, exist_ok=True)
    path = os.path.join(artifacts, f"{name}-capture.png")
    pixels = [int.from_bytes(row[i:i + 3], "big") for row in rows for i in range(0, len(row), 3)]
    harness.write_png(path, pixels, width, height)
    return path


def canvas_place(browser):
    """The canvas's box in device pixels (left, top, width, height) and devicePixelRatio."""
    box = browser.evaluate(
        "(() => { const r = document.getElementById('corvantis').getBoundingClientRect();"
        " return [r.left, r.top, r.width, r.height, devicePixelRatio]; })()")
    ratio = box[4]
    return [value * ratio for value in box[:4]], ratio


def expect_lattice_on_page(browser, artifacts, name, scale, seconds=harness.EXIT_SECONDS):
    """Waits until the page's screenshot is the lattice at `scale`, exactly, at the canvas's place
    (which must be whole device pixels, and the picture's size); fails with a capture saved."""
    deadline = time.monotonic() + seconds
    while True:
        (left, top, width, height), ratio = canvas_place(browser)
        whole = all(abs(v - round(v)) < 0.01 for v in (left, top, width, height))
        sized = (round(width), round(height)) == (harness.WIDTH * scale, harness.HEIGHT * scale)
        picture = browser.screenshot()
        wrong, first, greys = compare_with_lattice(picture, scale, (round(left), round(top)))
        if whole and sized and not wrong:
            return picture
        if time.monotonic() >= deadline:
            check(whole, f"the canvas is not on whole device pixels: {left, top, width, height}")
            check(sized, f"the canvas is {width} x {height} device pixels at ratio {ratio}, not "
                         f"the picture at scale {scale}")
            path = save_picture(picture, artifacts, name)
            check(False, f"{wrong} device rows differ from the lattice at scale {scale}, the "
                         f"first at y = {first}; {greys} pixels neither black nor white\n"
                         f"  capture: {path}")
        time.sleep(0.05)
