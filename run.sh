#!/usr/bin/env bash
# Builds vantor ZARNE and starts it on its sample database (build/vzdb.mdb).
set -euo pipefail
cd "$(dirname "$0")"
. ./scripts-common.sh
vz_install_packages
vz_build
exec ./build/vantorZARNE "$@"
