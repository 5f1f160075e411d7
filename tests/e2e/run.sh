#!/bin/sh
# Runs a Windows program in the e2e prefix that make-prefix.sh made.
#   run.sh PREFIX ARCH PROGRAM [ARGS...]
prefix=$1 arch=$2
shift 2
if [ ! -f "$prefix/.zhid-e2e-ready" ]; then
  echo "run.sh: $prefix is not a ready e2e prefix (make-prefix.sh makes one)" >&2
  exit 1
fi
export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG="${ZHID_E2E_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# make-prefix.sh leaves a persistent server. If it has gone since, start one
# the same way, and let a throwaway program bring up Wine's services and device
# host: they keep the output of the program that starts them open while they
# run, which must not be ours (ctest reads it). The devices then come back
# asynchronously; programs wait for them (zhid_fixture_wait).
if wineserver -p </dev/null >/dev/null 2>&1; then
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
exec wine "$@"
