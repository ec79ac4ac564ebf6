#!/usr/bin/env bash
# Builds vantor ZARNE and starts it on its sample database (build/vzdb.mdb). Only
# the program, its sample and help, its tools and what `cmake --install` needs are
# built, not the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts-common.sh
vz_install_packages
vz_build program
exec "$(cd "$VZ_BUILD_FOLDER" && pwd)/vantorZARNE" "$@"
