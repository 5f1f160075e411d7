#!/usr/bin/env bash
# Makes a fresh Wine prefix with the virtual HID devices of a device set.
#   make-prefix.sh PREFIX ARCH BINDIR DEVICES_FILE
# ARCH is win32 or win64 (matching the build that made BINDIR's driver).
# BINDIR holds zhid-fixture.exe, zhidvhid.sys and zhidvhid.inf. The prefix's
# wineserver is left running, persistent, so that the device host (and every
# device) stays up between programs; end it with
#   WINEPREFIX=PREFIX wineserver -k
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: make-prefix.sh PREFIX ARCH BINDIR DEVICES_FILE" >&2
  exit 2
fi
prefix=$1 arch=$2 bindir=$3 devices=$4
case $arch in win32|win64) ;; *) echo "make-prefix.sh: ARCH must be win32 or win64" >&2; exit 2 ;; esac
for f in zhid-fixture.exe zhidvhid.sys zhidvhid.inf; do
  [ -f "$bindir/$f" ] || { echo "make-prefix.sh: $bindir/$f is missing (build first)" >&2; exit 1; }
done
[ -f "$devices" ] || { echo "make-prefix.sh: $devices is missing" >&2; exit 1; }

export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=${ZHID_E2E_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# A server left from an earlier prefix at this path would serve stale state.
if [ -d "$prefix" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
mkdir -p "$(dirname "$prefix")"

wineboot -i >/dev/null 2>&1
# Installing while the first boot still runs fails to open the new service.
wineserver -w
# Persistent: with no timeout the server keeps the device host alive after
# the last program exits, so devices need not come back for every program.
wineserver -p </dev/null >/dev/null 2>&1

# The first program starts Wine's services and device host, which inherit its
# output and keep it open as long as they run: a caller reading our output
# (ctest does) would wait for them. So they get a log file instead.
log=$prefix/zhid-fixture-install.log
status=0
wine "$bindir/zhid-fixture.exe" install "$devices" --inf "$bindir/zhidvhid.inf" --timeout 60 \
  </dev/null >"$log" 2>&1 || status=$?
cat "$log"
if [ $status -ne 0 ]; then
  echo "make-prefix.sh: installing the devices failed (exit $status)" >&2
  exit $status
fi
# tools/wine-run.sh's mark of a finished prefix, and ours.
touch "$prefix/.zhid-ready" "$prefix/.zhid-e2e-ready"
