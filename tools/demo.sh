#!/usr/bin/env bash
# The demo: a fresh Wine prefix with a few virtual HID devices, the listing of the
# class interface, and a feature-report round trip through the flat interface.
#   demo.sh BUILD_DIR        (a win32 or win64 build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
bin=$build/bin
arch=$(sed -n 's/^ZHID_WINEARCH:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
if [ -z "$arch" ]; then
  case $(objdump -f "$bin/zhid.dll" 2>/dev/null | sed -n 's/.*file format //p') in
    pei-x86-64) arch=win64 ;; *) arch=win32 ;;
  esac
fi
prefix=$build/demo/prefix
run() { bash "$root/tests/e2e/run.sh" "$prefix" "$arch" "$@" | tr -d '\r'; }
stop() { WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; }
trap stop EXIT

echo "== preparing a Wine prefix ($arch) with the demo's virtual HID devices"
bash "$root/tests/e2e/make-prefix.sh" "$prefix" "$arch" "$bin" "$root/apps/demo-devices.txt" >/dev/null

echo
echo "== zhid-list: every HID interface through the class interface"
run "$bin/zhid-list.exe"

echo
echo "== zhid-feature: a feature report to the demo keypad and back, through the flat interface"
run "$bin/zhid-feature.exe" 7A10 0001 1 FF00 de ad be ef 01 02 03
