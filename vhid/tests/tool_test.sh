#!/usr/bin/env bash
# The vhid tool as a user runs it, each case in a prefix of its own that it deletes.
#   tool_test.sh CASE VHID WORK_DIR [ARGS...]
#   example HOST_EXE EXAMPLE_DIR   the README's worked example, step by step
#   refused                        a set with a device Wine refuses
#   check                          that set's devices and descriptors, read, not installed
#   bad-set                        a set file with a mistake
set -uo pipefail
case_name=$1 vhid=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
prefix=$work/prefix
mkdir -p "$work"
trap '"$vhid" down "$prefix" >/dev/null 2>&1' EXIT
failures=0
hid_path() { echo "\\\\?\\hid#vid_$1&pid_$2#0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"; }

# expect WHAT WANT_STATUS WANT_TEXT COMMAND...: the command's whole output (CR removed) and
# exit status.
expect() {
  local what=$1 want_status=$2 want=$3 got status
  shift 3
  got=$("$@" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}")
  status=$?
  if [ "$got" != "$want" ] || [ "$status" != "$want_status" ]; then
    echo "FAIL $what: exit $status, want $want_status; output:"
    echo "$got"
    echo "-- want:"
    echo "$want"
    failures=$((failures + 1))
  fi
}

case $case_name in
  example)
    host=$1 example=$2
    expect "up" 0 "lamp: up $(hid_path 7a30 0001)
1 of 1 devices up" "$vhid" up "$prefix" "$example/lamp.txt"
    expect "run" 0 "$(cat "$example/expected.txt")" "$vhid" run "$prefix" "$host"
    expect "list" 0 "lamp hid ROOT\\VID_7A30&PID_0001\\0000 7A30:0001 $(hid_path 7a30 0001)" \
      "$vhid" list "$prefix"
    expect "remove" 0 "" "$vhid" remove "$prefix" lamp
    expect "list after remove" 0 "" "$vhid" list "$prefix"
    expect "run after remove" 1 "no lamp" "$vhid" run "$prefix" "$host"
    expect "add" 0 "lamp: up $(hid_path 7a30 0001)
1 of 1 devices up" "$vhid" add "$prefix" "$example/lamp.txt"
    expect "run after add" 0 "$(cat "$example/expected.txt")" "$vhid" run "$prefix" "$host"
    expect "down" 0 "" "$vhid" down "$prefix"
    [ ! -e "$prefix" ] || { echo "FAIL down: $prefix is still there"; failures=$((failures + 1)); }
    ;;
  refused)
    reason="Wine's HID stack refused its report descriptor: HID parser collection stack underflow!; Cannot parse Report Descriptor"
    expect "up" 1 "first: up $(hid_path 7a31 0001)
broken: not up: $reason
last: up $(hid_path 7a31 0003)
2 of 3 devices up" "$vhid" up "$prefix" "$here/refused.txt" --timeout 30
    expect "list" 0 "first hid ROOT\\VID_7A31&PID_0001\\0000 7A31:0001 $(hid_path 7a31 0001)
broken hid ROOT\\VID_7A31&PID_0002\\0000 7A31:0002 absent: $reason
last hid ROOT\\VID_7A31&PID_0003\\0000 7A31:0003 $(hid_path 7a31 0003)" "$vhid" list "$prefix"
    ;;
  check)
    expect "check" 0 "first hid 7A31:0001 version 0000 product 5 units descriptor 16 bytes
  06 00 ff        Usage Page (Vendor-defined 0xff00)
  09 01           Usage (0x0001)
  a1 01           Collection (Application)
  75 08             Report Size (8)
  95 01             Report Count (1)
  09 02             Usage (0x0002)
  81 02             Input (Data, Variable, Absolute)
  c0              End Collection
broken hid 7A31:0002 version 0000 product 6 units descriptor 6 bytes
  06 00 ff        Usage Page (Vendor-defined 0xff00)
  09 01           Usage (0x0001)
  c0              End Collection (no collection is open)
last hid 7A31:0003 version 0000 product 4 units descriptor 16 bytes
  06 00 ff        Usage Page (Vendor-defined 0xff00)
  09 01           Usage (0x0001)
  a1 01           Collection (Application)
  75 08             Report Size (8)
  95 01             Report Count (1)
  09 02             Usage (0x0002)
  81 02             Input (Data, Variable, Absolute)
  c0              End Collection" "$vhid" check "$prefix" "$here/refused.txt"
    ;;
  bad-set)
    expect "up" 2 "vhid: $here/bad-set.txt:3:11: vid takes 1 to 4 hex digits" \
      "$vhid" up "$prefix" "$here/bad-set.txt"
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
[ $failures -eq 0 ] && echo "vhid $case_name: passed"
exit $((failures != 0))
