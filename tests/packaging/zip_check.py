#!/usr/bin/python3
# Checks the Windows zip scripts/package.sh makes: one folder holding corvantis.exe (a 32-bit
# program, stripped), README.txt and LICENSE.txt, the text files being README.md and LICENSE with
# Windows line ends.
# Usage: zip_check.py ZIP README LICENSE
import os
import struct
import sys
import zipfile

I386_MACHINE = 0x14C


def fail(message):
    print(f"zip_check: {message}", file=sys.stderr)
    sys.exit(1)


def main():
    zip_path, readme, license_path = sys.argv[1:4]
    if not os.path.isfile(zip_path):
        fail(f"no zip at {zip_path}: make it with bash scripts/package.sh")
    folder = os.path.basename(zip_path).removesuffix(".zip")
    with zipfile.ZipFile(zip_path) as archive:
        names = sorted(archive.namelist())
        wanted = sorted(f"{folder}/{name}" for name in ("corvantis.exe", "README.txt",
                                                         "LICENSE.txt"))
        if names != wanted:
            fail(f"the zip holds {names}, not {wanted}")
        for name, source in (("README.txt", readme), ("LICENSE.txt", license_path)):
            text = archive.read(f"{folder}/{name}")
            with open(source, "rb") as f:
                original = f.read()
            if b"\n" in text.replace(b"\r\n", b""):
                fail(f"{name} has a line end that is not CRLF")
            if text != original.replace(b"\n", b"\r\n"):
                fail(f"{name} is not {os.path.basename(source)} with CRLF line ends")
        packed_exe = archive.read(f"{folder}/corvantis.exe")
    # The COFF header follows "PE\0\0" at the offset the DOS header gives: machine, sections, time
    # stamp, symbol table offset and symbol count.
    if not packed_exe.startswith(b"MZ"):
        fail("corvantis.exe is not a Windows program")
    (pe_offset,) = struct.unpack_from("<I", packed_exe, 0x3C)
    signature, machine, _, _, _, symbols = struct.unpack_from("<4sHHIII", packed_exe, pe_offset)
    if signature != b"PE\0\0" or machine != I386_MACHINE:
        fail("corvantis.exe is not a 32-bit x86 Windows program")
    if symbols != 0:
        fail(f"corvantis.exe is not stripped: {symbols} symbols")
    print(f"zip_check: {names}, text files with CRLF line ends")


if __name__ == "__main__":
    main()
