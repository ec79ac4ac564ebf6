#!/usr/bin/env bash
# Fails when a C++ file of the tree is not laid out as .clang-format says, and
# names the lines clang-format would change. Installs Debian's clang-format when
# it is missing (as test.sh installs what the build needs).
set -euo pipefail
cd "$(dirname "$0")/.."
. ./scripts-common.sh
VZ_PACKAGES="clang-format" vz_install_packages
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'tools/*.cpp' 'tools/*.h')
if ! clang-format --dry-run --Werror --style=file "${files[@]}"; then
    echo "Some files are not laid out by .clang-format: run  cmake --build build --target format" >&2
    exit 1
fi
