#!/usr/bin/env bash
# Runs the DLL benchmark of one build under Wine in a fresh prefix of its own: first the
# standard device set, then with the extra devices of devices-65.txt; each time with
# standard output on a file, a pipe (read in pauses by drain.py, and read by cat),
# /dev/null and a terminal (script(1)). Prints the table of all runs.
#   run.sh ARCH BUILD_DIR [ROUNDS]
set -euo pipefail
arch=$1 build=$(cd "$2" && pwd) rounds=${3:-31}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=$build/bin
work=$build/bench
prefix=$work/prefix
results=$work/results.txt
mkdir -p "$work"
: >"$results"

"$bin/vhid" up "$prefix" "$root/tests/e2e/devices.txt" --timeout 60 >"$work/prefix.log"
trap '"$bin/vhid" down "$prefix" >/dev/null 2>&1 || true' EXIT
run=("$bin/vhid" run "$prefix")
# The program straight under Wine with its output on the pipe itself: vhid run puts a
# forwarder of its own (one more reader) behind a pipe, and the figures would no longer
# be those of a pipe read in pauses or by cat. The prefix's services are up already.
direct() {
  (. "$root/vhid/wine-env.sh" && vhid_env "$prefix" "$arch" && vhid_start && exec wine "$@")
}

measure() {  # SET VID PID
  local program=("${run[@]}" "$bin/zhid_dll_bench.exe" "$results")
  local piped=(direct "$bin/zhid_dll_bench.exe" "$results")
  "${program[@]}" file "$@" "$rounds" </dev/null >"$work/stdout.txt"
  "${piped[@]}" pipe "$@" "$rounds" </dev/null | python3 "$here/drain.py"
  "${piped[@]}" pipe-cat "$@" "$rounds" </dev/null | cat >/dev/null
  "${program[@]}" null "$@" "$rounds" </dev/null >/dev/null
  if command -v script >/dev/null; then
    local line
    printf -v line '%q ' "${program[@]}" terminal "$@" "$rounds"
    script -qec "$line" /dev/null </dev/null >/dev/null
  fi
}

measure standard 7A01 0001
"$bin/vhid" add "$prefix" "$here/devices-65.txt" --timeout 120 </dev/null >"$work/install.log" 2>&1
measure 65 F7A1 0001

echo "zhid.dll ($arch): microseconds per operation, median [25th-75th percentile] of $rounds interleaved rounds;"
echo "ratio: A / B per round, median [quartiles]. stdout: where the DLL's lines went; set (interfaces)."
printf '%-8s %-13s %-42s %-48s %-28s %-28s %s\n' stdout set operation "A / B" "A (us)" "B (us)" ratio
awk -F'|' '{ printf "%-8s %-8s(%2d) %-42s %-48s %9.1f [%.1f-%.1f]  %9.1f [%.1f-%.1f]  %.2f [%.2f-%.2f]\n", $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14 }' "$results"
python3 "$here/table.py" "$arch" "$results" >"$work/table.md"
echo "as a Markdown table: $work/table.md"
