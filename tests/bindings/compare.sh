#!/usr/bin/env bash
# A binding's host beside reference.c, in the same prefix with the same devices:
#   compare.sh VHID PREFIX REFERENCE_EXE ANCHORS EXTRAS WORK_DIR -- HOST [ARGS...]
# The host must print, byte for byte (CR LF line ends included), what the reference
# prints, the library's own lines among them, followed by the lines of EXTRAS. The
# reference must print every line of ANCHORS, so that the two cannot agree on nothing.
set -euo pipefail
[ $# -ge 8 ] && [ "$7" = -- ] || { echo "usage: compare.sh VHID PREFIX REFERENCE_EXE ANCHORS EXTRAS WORK_DIR -- HOST [ARGS...]" >&2; exit 2; }
vhid=$1 prefix=$2 reference=$3 anchors=$4 extras=$5 work=$6
shift 7
mkdir -p "$work"
cd "$work"

status=0
"$vhid" run "$prefix" "$reference" </dev/null >reference.txt || status=$?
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
if ! cmp -s expected.txt host.txt; then
  echo "the host's output ($work/host.txt) differs from the expected ($work/expected.txt):"
  diff -u --label expected --label host expected.txt host.txt || true
  exit 1
fi
[ "$status" = 0 ] || { echo "the host printed what was expected but exited with $status"; exit 1; }
echo "$(wc -l <host.txt) lines as expected"
