# Turns what the test guest left in its results share into ctest tests on the host: one per test
# the guest ran (ctest's JUnit report), named vm.<guest name>, each printing the guest's output for
# it; and vm.guest, which fails with the guest's console when the guest did not finish its run.
# Usage: report.py RESULTS SERIAL_LOG OUTCOME REPORT_DIR
import pathlib
import shutil
import sys
import xml.etree.ElementTree as ElementTree


# A case's test prints what the guest printed for it and passes or fails as it did there.
SHOW_LOG = 'cat "$0"; exit "$1"'


def cmake_quoted(text):
    # A bracket argument takes any text that does not hold its closing bracket.
    return f"[==[{text}]==]"


def add_case(lines, cases_dir, name, output, passed):
    log = cases_dir / f"{len(lines):03d}.log"
    log.write_text(output)
    lines.append(f"add_test({cmake_quoted(name)} /bin/sh -c {cmake_quoted(SHOW_LOG)}"
                 f" {cmake_quoted(str(log))} {0 if passed else 1})")


def guest_cases(junit):
    # ctest's status "run" is a test that ran and passed; "fail", "notrun" and the rest are not.
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        output = case.findtext("system-out") or ""
        yield case.get("name"), output, case.get("status") == "run"


def main():
    results, serial, outcome, report = (pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]),
                                        sys.argv[3], pathlib.Path(sys.argv[4]))
    shutil.rmtree(report, ignore_errors=True)
    cases_dir = report / "cases"
    cases_dir.mkdir(parents=True)
    lines = []

    junit = results / "junit.xml"
    status_file = results / "status"
    cases = list(guest_cases(junit)) if junit.exists() else []
    for name, output, passed in cases:
        add_case(lines, cases_dir, f"vm.{name}", output, passed)

    # The guest's run as a whole fails only for what no case shows: no report, no test, or a
    # failing ctest with every case passed (a test program whose cases could not be listed).
    finished = status_file.exists()
    status = int(status_file.read_text()) if finished else None
    if not finished:
        why = "the guest did not finish its tests"
    elif not cases:
        why = "the guest's ctest reported no test"
    elif status != 0 and all(passed for _, _, passed in cases):
        why = f"the guest's ctest ended with status {status}"
    else:
        why = None
    console = serial.read_text(errors="replace") if serial.exists() else "(no console log)\n"
    summary = f"{outcome}; {why or 'the guest ran its tests to the end'}\n"
    add_case(lines, cases_dir, "vm.guest", f"{summary}--- the guest's console:\n{console}",
             why is None)

    (report / "CTestTestfile.cmake").write_text(
        "# The tests the emulated guest ran, as tests/vm/report.py wrote them.\n"
        + "\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
