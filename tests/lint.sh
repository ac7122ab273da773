#!/usr/bin/env bash
# The checks the project keeps clean, as one test that fails on any finding: clang-format over
# every C++ file git tracks, clang-tidy with the project's .clang-tidy over the kit's sources that
# this build compiles (Linux's), and pyflakes over every Python file.
# Needs: git, clang-format, clang-tidy, pyflakes3, the build's compile_commands.json.
# Cannot: run clang-tidy over the Windows sources, which only the mingw build compiles.
# Usage: lint.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$1 build_dir=$2
cd "$source_dir" || exit 1
failed=()

mapfile -t cxx < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${cxx[@]}" || failed+=(clang-format)

# Every kit file git tracks, wherever under src/kit/, that the build's compile commands name.
mapfile -t kit < <(git ls-files -z 'src/kit/*.cpp' | /usr/bin/python3 -c '
import json, os, sys
compiled = {os.path.realpath(entry["file"])
            for entry in json.load(open(os.path.join(sys.argv[1], "compile_commands.json")))}
for path in sys.stdin.read().split("\0"):
    if path and os.path.realpath(path) in compiled:
        print(path)' "$build_dir")
if [ ${#kit[@]} -eq 0 ]; then
  echo "no kit source in $build_dir/compile_commands.json"
  failed+=(clang-tidy)
else
  printf '%s\0' "${kit[@]}" |
    xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build_dir" --quiet --warnings-as-errors='*' ||
    failed+=(clang-tidy)
fi

mapfile -t python < <(git ls-files '*.py')
pyflakes3 "${python[@]}" || failed+=(pyflakes)

if [ ${#failed[@]} -gt 0 ]; then
  echo "lint: findings from ${failed[*]}"
  exit 1
fi
echo "lint: ${#cxx[@]} C++ files formatted, ${#kit[@]} kit sources tidy," \
  "${#python[@]} Python files clean"
