#!/bin/sh
# Runs a test with a temporary folder deeper than a Unix socket's path may be
# (inside the one it was given, removed afterwards): what the program keeps in
# the temporary and runtime folders must not depend on how deep they lie.
deep="${TMPDIR:-/tmp}/$(printf '%0150d' 0 | tr 0 d)"
mkdir -p "$deep" || exit 1
TMPDIR="$deep" "$@"
status=$?
rm -rf "$deep"
exit $status
