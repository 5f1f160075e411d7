#!/usr/bin/env bash
# The demo: a fresh Wine prefix with a few virtual HID devices, the listing of the
# class interface, and a feature-report round trip through the flat interface.
#   demo.sh BUILD_DIR        (a win32 or win64 build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
bin=$build/bin
prefix=$build/demo/prefix
vhid=$bin/vhid
run() { "$vhid" run "$prefix" "$@" | tr -d '\r'; }
stop() { "$vhid" down "$prefix" >/dev/null 2>&1 || true; }
trap stop EXIT

echo "== preparing a Wine prefix with the demo's virtual HID devices"
"$vhid" up "$prefix" "$root/tools/demo-devices.txt"

echo
echo "== zhid-list: every HID interface through the class interface"
run "$bin/zhid-list.exe"

echo
echo "== zhid-feature: a feature report to the demo keypad and back, through the flat interface"
run "$bin/zhid-feature.exe" 7A10 0001 1 FF00 de ad be ef 01 02 03
