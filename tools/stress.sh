#!/usr/bin/env bash
# The long runs of the reading tests on one Windows build's DLL (make stress runs both):
# ZHID_STRESS_REPORTS reports through each read form and background reading beside a
# writer thread (default 100000), and ZHID_REMOVAL_CYCLES removals mid-run (default 20),
# in a prefix of their own under the build folder. The figures go to standard error.
#
#   tools/stress.sh BUILD_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: tools/stress.sh BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
bin=$build/bin
prefix=$build/stress/prefix
export ZHID_STRESS_REPORTS=${ZHID_STRESS_REPORTS:-100000}
export ZHID_REMOVAL_CYCLES=${ZHID_REMOVAL_CYCLES:-20}
export ZHID_E2E_DEVICES=$build/e2e/devices.txt
export ZHID_E2E_INF=$bin/zhidvhid.inf
mkdir -p "$build/stress"
trap '"$bin/vhid" down "$prefix" >/dev/null 2>&1 || true' EXIT
"$bin/vhid" up "$prefix" "$ZHID_E2E_DEVICES" >/dev/null
echo "$(basename "$build"): $ZHID_STRESS_REPORTS reports a run, $ZHID_REMOVAL_CYCLES removal cycles" >&2
"$bin/vhid" run "$prefix" "$bin/e2e_reading.exe" --gtest_filter='Stream.*' --gtest_brief=1
