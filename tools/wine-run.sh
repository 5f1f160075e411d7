#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, creating the prefix on first use.
#   wine-run.sh PREFIX ARCH PROGRAM [ARGS...]     ARCH: win32 or win64
#   wine-run.sh PREFIX ARCH --prepare             only create the prefix
#   wine-run.sh PREFIX ARCH --stop                end this prefix's wineserver
set -euo pipefail
prefix=$1 arch=$2
shift 2
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko prompts in a headless prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

if [ "${1:-}" = --stop ]; then
  [ -d "$prefix" ] && wineserver -k 2>/dev/null || true
  exit 0
fi

if [ ! -f "$prefix/.zhid-ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.zhid-ready" ]; then
    rm -rf "$prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.zhid-ready"
  fi
  exec 9>&-
fi
[ "${1:-}" = --prepare ] && exit 0
exec wine "$@"
