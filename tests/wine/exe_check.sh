#!/usr/bin/env bash
# Checks that a Windows build of corvantis stands alone: a stripped GUI-subsystem PE of the expected
# format that imports only DLLs every Windows ships (no libgcc, libstdc++ or winpthread DLL).
# Usage: exe_check.sh OBJDUMP EXE FORMAT (FORMAT: pei-i386 or pei-x86-64)
set -u
objdump=$1
exe=$2
format=$3
system_dlls='^(kernel32|user32|gdi32|imm32|winmm|msvcrt|advapi32)\.dll$'

fail() { echo "exe_check: $*" >&2; exit 1; }

headers=$("$objdump" -p "$exe") || fail "$objdump cannot read $exe"
grep -q "file format $format\$" <<<"$headers" || fail "not $format: $(head -n 3 <<<"$headers")"
# Subsystem 2 is the Windows GUI subsystem: no console window opens.
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI-subsystem program"
# A release build is stripped: no symbol table, no debugging sections.
flags=$("$objdump" -f "$exe" | grep -E '^(HAS|EXEC|D_)')
grep -Eq 'HAS_SYMS|HAS_DEBUG' <<<"$flags" && fail "not stripped: $flags"
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
[ -n "$dlls" ] || fail "no imported DLLs found"
while read -r dll; do
  grep -Eiq "$system_dlls" <<<"$dll" || fail "imports $dll, which Windows does not ship"
done <<<"$dlls"
echo "exe_check: $format, GUI subsystem, stripped, imports only:" $dlls
