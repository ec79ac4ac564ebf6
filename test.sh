#!/usr/bin/env bash
# Builds vantor ZARNE and runs every test on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts-common.sh
vz_install_packages
vz_build
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
