#!/usr/bin/env bash
# The demo: a fresh Wine prefix with a few virtual HID devices, the listing of the
# class interface, and a feature-report round trip through the flat interface.
#   demo.sh PRESET        (win32 or win64)
# Builds only what it shows; the build's output is shown only when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-win32}
build=$root/build/$preset
bin=$build/bin
prefix=$build/demo/prefix
vhid=$bin/vhid

echo "== building zhid.dll, the demo programs and the virtual devices ($preset)"
mkdir -p "$build/demo"
log=$build/demo/build.log
if ! { cmake --preset "$preset" &&
       cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}" \
         --target zhid zhid-list zhid-feature vhid zhidvhid; } >"$log" 2>&1; then
  cat "$log"
  echo "demo: the build failed (its output is above, and in $log)" >&2
  exit 1
fi

run() { "$vhid" run "$prefix" "$@" | tr -d '\r'; }
stop() { "$vhid" down "$prefix" >/dev/null 2>&1 || true; }
trap stop EXIT

echo
echo "== a Wine prefix with the demo's virtual HID devices (tools/demo-devices.txt)"
"$vhid" up "$prefix" "$root/tools/demo-devices.txt"

echo
echo "== zhid-list: every HID interface through the class interface"
run "$bin/zhid-list.exe"

echo
echo "== zhid-feature: a feature report to the demo keypad and back, through the flat interface"
run "$bin/zhid-feature.exe" 7A10 0001 1 FF00 de ad be ef 01 02 03
