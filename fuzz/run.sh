#!/usr/bin/env bash
# Runs the fuzz target.
#   run.sh BINARY SECONDS            as long as asked, from the seed corpus into
#                                    build/fuzz-corpus, findings into build/fuzz-findings
#   run.sh --short BINARY SCRATCH    a fixed-seed run of bounded length (the test)
# Prints the target's figures: calls, seconds, calls per second; fails on a finding.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

if [ "${1:-}" = "--short" ]; then
  binary=$2 scratch=$3
  rm -rf "$scratch" && mkdir -p "$scratch/corpus" "$scratch/findings"
  exec "$binary" -seed=1 -runs=10000 -max_len=4096 -print_final_stats=1 \
       -artifact_prefix="$scratch/findings/" "$scratch/corpus" "$here/corpus"
fi

binary=$1 seconds=$2
root=$(cd "$here/.." && pwd)
mkdir -p "$root/build/fuzz-corpus" "$root/build/fuzz-findings"
"$binary" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$root/build/fuzz-findings/" "$root/build/fuzz-corpus" "$here/corpus"
echo "findings: $(find "$root/build/fuzz-findings" -type f | wc -l) in build/fuzz-findings"
