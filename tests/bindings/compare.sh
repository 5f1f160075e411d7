#!/usr/bin/env bash
# A binding's host beside reference.c, in the same prefix with the same devices:
#   compare.sh VHID PREFIX DEVICES REFERENCE_EXE ANCHORS EXTRAS WORK_DIR -- HOST [ARGS...]
# The host must print, byte for byte (CR LF line ends included), what the reference
# prints, the library's own lines among them, followed by the lines of EXTRAS. The
# reference must print every line of ANCHORS, so that the two cannot agree on nothing.
# Each program removes the device "removal" of the set DEVICES while it reads, with the
# vhid.exe named in ZHID_VHID; after each run it is put back for what follows.
set -euo pipefail
[ $# -ge 9 ] && [ "$8" = -- ] || { echo "usage: compare.sh VHID PREFIX DEVICES REFERENCE_EXE ANCHORS EXTRAS WORK_DIR -- HOST [ARGS...]" >&2; exit 2; }
vhid=$1 prefix=$2 devices=$3 reference=$4 anchors=$5 extras=$6 work=$7
shift 8
mkdir -p "$work"
cd "$work"

# vhid.exe beside the vhid command, as a path on Wine's drive of the host's root.
tool="$(cd "$(dirname "$vhid")" && pwd)/vhid.exe"
export ZHID_VHID="Z:${tool//\//\\}"

# Its line of the set alone, up to the end of its descriptor: adding one device takes a
# fraction of the time that looking over the whole set does.
awk '{ line = $0; sub(/#.*/, "", line) } !on && $1 == "removal" { on = 1 }
     on { print; if (index(line, "]")) exit }' "$devices" >removal.txt
[ -s removal.txt ] || { echo "$devices has no device removal"; exit 1; }
restore() {
  "$vhid" add "$prefix" removal.txt >restore.txt 2>&1 || { echo "the device removal did not come back:"; cat restore.txt; exit 1; }
}

status=0
"$vhid" run "$prefix" "$reference" </dev/null >reference.txt || status=$?
restore
[ "$status" = 0 ] || { echo "the reference exited with $status"; exit 1; }
missing=$(tr -d '\r' <reference.txt | grep -vxFf - "$anchors" || true)
if [ -n "$missing" ]; then
  echo "the reference did not print these lines:"
  echo "$missing"
  echo "--- it printed:"
  cat reference.txt
  exit 1
fi

{ cat reference.txt; sed 's/$/\r/' "$extras"; } >expected.txt
"$vhid" run "$prefix" "$@" </dev/null >host.txt || status=$?
restore
if ! cmp -s expected.txt host.txt; then
  echo "the host's output ($work/host.txt) differs from the expected ($work/expected.txt):"
  diff -u --label expected --label host expected.txt host.txt || true
  exit 1
fi
[ "$status" = 0 ] || { echo "the host printed what was expected but exited with $status"; exit 1; }
echo "$(wc -l <host.txt) lines as expected"
