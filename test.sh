#!/usr/bin/env bash
# Builds vantor ZARNE with warnings as errors and runs every test on the offscreen
# platform, in a temporary folder of its own that must be empty afterwards: no
# test may leave anything behind.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts-common.sh
vz_install_packages
vz_install_test_tools
VZ_CMAKE_ARGS="-DVZ_WERROR=ON ${VZ_CMAKE_ARGS:-}" vz_build
vz_check_readme_packages

tmp=$(mktemp -d "${TMPDIR:-/tmp}/vztests-XXXXXX")
status=0
(cd "$VZ_BUILD_FOLDER" && TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@") || status=$?
if [ -n "$(ls -A "$tmp")" ]; then
    echo "The tests left files in their temporary folder:" >&2
    ls -A "$tmp" >&2
    status=1
fi
rm -rf "$tmp"
exit $status
