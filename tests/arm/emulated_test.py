#!/usr/bin/python3
# The arm cases' set-up, seen with the program running: the program is an arm one (its ELF header
# names the architecture) and runs as itself under the emulator binfmt_misc started for it (its
# /proc entry's executable is qemu's), its window showing the lattice on an Xvfb. Without this
# case, a suite that ran the host's program would pass as well.
# Usage: emulated_test.py CASE --program PATH (CASE: arm64 or armhf)
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness as h  # noqa: E402
import xharness as x  # noqa: E402

EM_ARM, EM_AARCH64 = 40, 183  # e_machine
ELFCLASS32, ELFCLASS64 = 1, 2
BINFMT_DIR = "/proc/sys/fs/binfmt_misc"
# Debian's architecture: the ELF class and machine, and the emulator qemu runs it with.
ARCHITECTURES = {"arm64": (ELFCLASS64, EM_AARCH64, "qemu-aarch64-static"),
                 "armhf": (ELFCLASS32, EM_ARM, "qemu-arm-static")}


def elf_class_and_machine(path):
    with open(path, "rb") as f:
        header = f.read(20)
    h.check(header[:4] == b"\x7fELF", f"{path} is no ELF program")
    return header[4], int.from_bytes(header[18:20], "little")


def emulated(arch):
    def run(options):
        elf_class, machine, emulator = ARCHITECTURES[arch]
        handler = os.path.join(BINFMT_DIR, emulator.removesuffix("-static"))
        h.check(os.path.exists(handler),
                f"no {handler}: run the arm cases under tests/arm/with_binfmt.py")
        got = elf_class_and_machine(options.program)
        h.check(got == (elf_class, machine),
                f"the program is ELF class {got[0]}, machine {got[1]}: not {arch}")
        with x.program_in_xvfb([options.program]) as run:
            exe = os.path.realpath(f"/proc/{run.program.process.pid}/exe")
            h.check(os.path.basename(exe) == emulator,
                    f"the program runs as {exe}, not under {emulator}")
            h.await_lattice(lambda: x.capture(run.d, run.window), options.artifacts,
                            f"emulated-{arch}")
            print(f"{arch} program running under {exe}")
            x.press_escape(run.name, run.window)
            h.expect_clean_exit(run.program, "Escape")

    return run


if __name__ == "__main__":
    sys.exit(h.run_cases({arch: emulated(arch) for arch in ARCHITECTURES},
                         "The arm program, running under qemu."))
