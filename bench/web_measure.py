#!/usr/bin/python3
# The web row: the page in headless Chromium beside a page whose requestAnimationFrame loop does
# nothing, each in a Chromium of its own, at the same time: the CPU of each one's renderers and
# GPU process over the same seconds; navigation to the first frame of the lattice; and the sizes
# of corvantis.wasm and corvantis.js gzipped, as a server would send them.
#
#   /usr/bin/python3 bench/web_measure.py --web build-web [--rounds N] [--seconds S]
import argparse
import gzip
import os
import statistics
import tempfile
import time

import harness
import table
import webharness

EMPTY_LOOP_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>empty loop</title>
<link rel="icon" href="data:,"></head>
<body style="margin: 0; background: #000">
<script>function frame() { requestAnimationFrame(frame); } requestAnimationFrame(frame);</script>
</body></html>
"""
# Records when the page first puts pixels in a canvas, from the navigation's start.
FIRST_PUT = """(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (window.firstPutMs === undefined) window.firstPutMs = performance.now();
    return put.apply(this, args);
  };
})()"""
CPU_GOAL = 1.2
SIZE_GOAL_KB = 64
WARM_UP_SECONDS = 3


def page_processes(browser):
    """The browser's renderers and GPU process: what a page costs, beside the browser's own."""
    processes = browser.call("SystemInfo.getProcessInfo", session=False)["processInfo"]
    return [p["id"] for p in processes if p["type"] in ("renderer", "GPU")]


def cpu_ns(pids):
    """CPU time so far of every thread of the processes, in nanoseconds (schedstat's first)."""
    total = 0
    for pid in pids:
        tasks = f"/proc/{pid}/task"
        for task in os.listdir(tasks):
            with open(f"{tasks}/{task}/schedstat") as f:
                total += int(f.read().split()[0])
    return total


def cpu_round(processes, seconds):
    """% of a core each set of processes costs over the same `seconds`."""
    before = [cpu_ns(pids) for pids in processes]
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    return [100 * (cpu_ns(pids) - was) / 1e9 / elapsed for pids, was in zip(processes, before)]


def first_frame_ms(browser, url):
    browser.call("Page.addScriptToEvaluateOnNewDocument", source=FIRST_PUT)
    browser.set_view(1024, 768, 1)
    browser.open(url)
    return browser.wait_for("window.firstPutMs", "the first frame", webharness.START_SECONDS)


def gzipped_kb(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9)) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--web", required=True, help="the web preset's build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    options = parser.parse_args()
    artifacts = tempfile.mkdtemp(prefix="corvantis-web-bench-")
    with open(os.path.join(artifacts, "empty_loop.html"), "w") as f:
        f.write(EMPTY_LOOP_PAGE)
    os.chmod(artifacts, 0o755)
    program = webharness.Served(os.path.abspath(options.web))
    empty = webharness.Served(artifacts)

    starts = []
    for _ in range(2 * options.rounds - 1):
        with webharness.Browser(artifacts, "chromium-start") as browser:
            starts.append(first_frame_ms(browser, program.url + "index.html"))
            webharness.expect_lattice_on_page(browser, artifacts, "first", 1)

    with webharness.Browser(artifacts, "chromium-program") as ours, \
            webharness.Browser(artifacts, "chromium-empty") as theirs:
        for browser, url in ((ours, program.url + "index.html"),
                             (theirs, empty.url + "empty_loop.html")):
            browser.set_view(1024, 768, 1)
            browser.open(url)
        ours.wait_for("typeof CorvantisWeb == 'object' && CorvantisWeb.canvas !== null",
                      "the program running", webharness.START_SECONDS)
        webharness.expect_lattice_on_page(ours, artifacts, "running", 1)
        time.sleep(WARM_UP_SECONDS)
        processes = [page_processes(ours), page_processes(theirs)]
        rounds = [cpu_round(processes, options.seconds) for _ in range(options.rounds)]
        errors = ours.console_errors()
    program.close()
    empty.close()

    cpu = [statistics.median(r[i] for r in rounds) for i in (0, 1)]
    wasm_kb = gzipped_kb(os.path.join(options.web, "corvantis.wasm"))
    js_kb = gzipped_kb(os.path.join(options.web, "corvantis.js"))
    cpu_ratio = table.ratio(*cpu)
    table.print_table("corvantis", "rAF loop", [
        ("CPU, % of a core (page)", table.fmt(cpu[0], 2), table.fmt(cpu[1], 2), cpu_ratio,
         f"<= {CPU_GOAL}x", cpu_ratio is not None and round(cpu_ratio, 2) <= CPU_GOAL),
        ("navigation to lattice, ms", table.fmt(statistics.median(starts)), "", None,
         "none", True),
        ("wasm + js gzipped, KB", table.fmt(wasm_kb + js_kb), "", None, f"< {SIZE_GOAL_KB} KB",
         wasm_kb + js_kb < SIZE_GOAL_KB),
        ("console errors", str(len(errors)), "", None, "0", not errors),
    ])
    print()
    print(f"corvantis.wasm {wasm_kb:.1f} KB, corvantis.js {js_kb:.1f} KB gzipped (-9)")
    print("Navigation to the first frame, ms: " + ", ".join(f"{s:.1f}" for s in starts))
    print("CPU rounds, % of a core (renderers and GPU process, both pages at once):")
    for i, (a, b) in enumerate(rounds, 1):
        print(f"  round {i}: corvantis {a:.2f}, rAF loop {b:.2f}")


if __name__ == "__main__":
    try:
        main()
    except harness.CaseFailure as failure:
        raise SystemExit(f"web_measure: {failure}")
