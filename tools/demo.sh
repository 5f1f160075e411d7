#!/usr/bin/env bash
# The demo: a fresh Wine prefix with two virtual HID devices, listed by zhid.exe, and a
# feature report sent to one of them and read back.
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
stop() { WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; }
trap stop EXIT
# Shows the command as typed, then runs it.
zhid() {
  echo "\$ zhid $*"
  bash "$root/tests/e2e/run.sh" "$prefix" "$arch" "$bin/zhid.exe" "$@" | tr -d '\r'
}

echo "Making a Wine prefix ($arch) with two virtual HID devices (apps/demo-devices.txt):"
echo "a keypad (7A10:0001, numbered reports) and a sensor (7A10:0002, no report IDs)."
bash "$root/tests/e2e/make-prefix.sh" "$prefix" "$arch" "$bin" "$root/apps/demo-devices.txt" >/dev/null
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
