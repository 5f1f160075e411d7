#!/usr/bin/env bash
# The demo: a fresh Wine prefix with two virtual HID devices, listed by zhid.exe, a
# feature report sent to one of them and read back, its report descriptor and the
# report's fields.
#   demo.sh PRESET        (win32 or win64)
# Builds only what it shows; the build's output is shown only when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
preset=${1:-win32}
build=$root/build/$preset
bin=$build/bin
prefix=$build/demo/prefix
vhid=$bin/vhid

echo "Building zhid.dll, zhid.exe and the virtual devices ($preset)."
mkdir -p "$build/demo"
log=$build/demo/build.log
if ! { cmake --preset "$preset" &&
       cmake --build --preset "$preset" -j "${JOBS:-$(nproc)}" --target zhid zhid-tool vhid zhidvhid; } >"$log" 2>&1; then
  cat "$log"
  echo "demo: the build failed (its output is above, and in $log)" >&2
  exit 1
fi
stop() { "$vhid" down "$prefix" >/dev/null 2>&1 || true; }
trap stop EXIT
# Shows the command as typed, then runs it.
zhid() {
  echo "\$ zhid $*"
  "$vhid" run "$prefix" "$bin/zhid.exe" "$@" | tr -d '\r'
}

echo
echo "Making a Wine prefix with two virtual HID devices (examples/devices.txt): a keypad"
echo "(7A10:0001, numbered reports) and a sensor (7A10:0002, no report IDs)."
"$vhid" up "$prefix" "$root/examples/devices.txt" >/dev/null
echo

echo "zhid.exe lists them through zhid.dll: path, VID:PID, usage page:usage, report lengths"
echo "(report ID byte included), product and manufacturer."
zhid list --vid 0x7a10
echo

echo "It sends feature report 2 with seven bytes to the keypad, then reads report 2 back:"
zhid feature set 2 0xde 0xad 0xbe 0xef 1 2 3 --vid 0x7a10 --pid 1
answer=$(zhid feature get 2 --vid 0x7a10 --pid 1)
echo "$answer"
if [ "$(echo "$answer" | tail -n 1)" = "02 de ad be ef 01 02 03" ]; then
  echo "The keypad returned what was sent: report ID 2, then the seven bytes."
else
  echo "The keypad returned other bytes." >&2
  exit 1
fi
echo

echo "It shows the keypad's report descriptor, one item a line with usage names, as zhid.dll"
echo "rebuilds it, and feature report 2 field by field:"
zhid descriptor --vid 0x7a10 --pid 1
zhid feature get 2 --decode --vid 0x7a10 --pid 1
