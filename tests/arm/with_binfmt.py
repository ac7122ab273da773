#!/usr/bin/python3
# Runs a command with qemu's arm64 and armhf emulators registered with binfmt_misc, so that an arm
# program started by it (or by any of its children, chrooted or as another user) runs as itself
# under qemu: its pid, signals and exit status are the program's. Nothing stays registered after.
# On Linux 6.7 and later the registration is in a user namespace of the command's own, with its
# own binfmt_misc instance, which ends with it; on older kernels it is machine-wide for the run and
# undone at its end. CORVANTIS_BINFMT=namespace or machine chooses one regardless.
# Usage: with_binfmt.py QEMU_DIR COMMAND...   (QEMU_DIR as tests/arm/qemu.sh unpacked it)
import ctypes
import os
import signal
import subprocess
import sys

BINFMT_DIR = "/proc/sys/fs/binfmt_misc"
# qemu's names for the emulated CPUs (Debian's binfmt lines, qemu-<name>.conf).
EMULATORS = ("aarch64", "arm")
NAMESPACE_KERNEL = (6, 7)  # binfmt_misc mountable in a user namespace
ALL_IDS = "0 0 4294967295"  # the namespace's ids are the machine's, every one of them


def fail(message):
    print(f"with_binfmt: {message}", file=sys.stderr)
    sys.exit(2)


def registrations(qemu_dir):
    """{name: the line to write to binfmt_misc's register}: Debian's lines, with the interpreter
    in QEMU_DIR. Their F flag opens it now, so it serves in chroots and to any user."""
    lines = {}
    for emulator in EMULATORS:
        name = f"qemu-{emulator}"
        with open(os.path.join(qemu_dir, "usr/lib/binfmt.d", f"{name}.conf")) as f:
            line = f.read().strip()
        fields = line.split(":")
        interpreter = os.path.join(qemu_dir, fields[6].lstrip("/"))
        if not os.path.exists(interpreter):
            fail(f"no emulator at {interpreter}: run tests/arm/qemu.sh")
        fields[6] = interpreter
        if "F" not in fields[7]:
            fields[7] += "F"
        lines[name] = ":".join(fields)
    return lines


def register(lines):
    for line in lines.values():
        with open(os.path.join(BINFMT_DIR, "register"), "w") as f:
            f.write(line)


def kernel_version():
    return tuple(int(part) for part in os.uname().release.split("-")[0].split(".")[:2])


def in_namespace(lines, command):
    """The command in a new user and mount namespace, root in it with every id mapped as it is
    outside, binfmt_misc mounted afresh there and the emulators registered: its exit status."""
    unshared_r, unshared_w = os.pipe()
    mapped_r, mapped_w = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(unshared_r)
        os.close(mapped_w)
        libc = ctypes.CDLL(None, use_errno=True)
        clone_newns, clone_newuser = 0x00020000, 0x10000000
        if libc.unshare(clone_newuser | clone_newns) != 0:
            fail(f"unshare: {os.strerror(ctypes.get_errno())}")
        os.write(unshared_w, b".")
        os.read(mapped_r, 1)  # the parent has written the maps
        # Nothing mounted here reaches the machine's namespace.
        subprocess.run(["mount", "--make-rprivate", "/"], check=True)
        subprocess.run(["mount", "-t", "binfmt_misc", "binfmt_misc", BINFMT_DIR], check=True)
        register(lines)
        try:
            os.execvp(command[0], command)
        except OSError as error:
            fail(f"{command[0]}: {error}")
    os.close(unshared_w)
    os.close(mapped_r)
    if os.read(unshared_r, 1) != b".":
        os.waitpid(child, 0)
        fail("the namespace could not be made")
    for kind in ("uid_map", "gid_map"):
        with open(f"/proc/{child}/{kind}", "w") as f:
            f.write(ALL_IDS)
    os.write(mapped_w, b".")
    return wait_forwarding(child)


def wait_forwarding(pid):
    """The child's exit status, SIGTERM and SIGINT passed on to it meanwhile."""
    for number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(number, lambda signum, _: os.kill(pid, signum))
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


def machine_wide(lines, command):
    """The command with the emulators registered for the whole machine, each one that was not
    already; unregistered (and binfmt_misc unmounted, if mounted here) when it ends."""
    mounted = False
    if not os.path.exists(os.path.join(BINFMT_DIR, "register")):
        subprocess.run(["mount", "-t", "binfmt_misc", "binfmt_misc", BINFMT_DIR], check=True)
        mounted = True
    ours = {name: line for name, line in lines.items()
            if not os.path.exists(os.path.join(BINFMT_DIR, name))}
    try:
        register(ours)
        process = subprocess.Popen(command)
        return wait_forwarding(process.pid)
    finally:
        for name in ours:
            entry = os.path.join(BINFMT_DIR, name)
            if os.path.exists(entry):
                with open(entry, "w") as f:
                    f.write("-1")
        if mounted:
            subprocess.run(["umount", BINFMT_DIR], check=True)


def main():
    if len(sys.argv) < 3:
        fail("usage: with_binfmt.py QEMU_DIR COMMAND...")
    if os.geteuid() != 0:
        fail("run as root: it maps every id into the namespace, or registers for the machine")
    lines = registrations(os.path.abspath(sys.argv[1]))
    command = sys.argv[2:]
    how = os.environ.get("CORVANTIS_BINFMT") or (
        "namespace" if kernel_version() >= NAMESPACE_KERNEL else "machine")
    if how == "namespace":
        return in_namespace(lines, command)
    if how == "machine":
        return machine_wide(lines, command)
    fail(f"CORVANTIS_BINFMT is namespace or machine, not {how!r}")


if __name__ == "__main__":
    sys.exit(main())
