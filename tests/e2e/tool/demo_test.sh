#!/usr/bin/env bash
# zhid.exe on the devices of make demo (examples/devices.txt), as README and make demo
# show them, and on the fields device (fields.txt): the report descriptor in both forms
# and reports field by field.
#   demo_test.sh RUN_SH PREFIX ARCH ZHID_EXE
set -uo pipefail
run=$1 prefix=$2 arch=$3 exe=$4
failures=0
KEYPAD=(--vid 0x7a10 --pid 1)
SENSOR=(--vid 0x7a10 --pid 2)
FIELDS=(--vid 0x7a50 --pid 1)

# expect WANT_STATUS WANT_OUTPUT ARGS...: the tool's exit status and whole output (standard
# output, then standard error; CR removed).
expect() {
  local want_status=$1 want=$2 got status
  shift 2
  got=$(bash "$run" "$prefix" "$arch" "$exe" "$@" 2>&1 </dev/null | tr -d '\r'; exit "${PIPESTATUS[0]}")
  status=$?
  if [ "$got" != "$want" ] || [ "$status" != "$want_status" ]; then
    echo "FAIL zhid $*: exit $status, want $want_status; output:"
    echo "$got"
    echo "-- want:"
    echo "$want"
    failures=$((failures + 1))
  fi
}

# The rebuilt descriptors, not the set file's bytes: the globals first, then the fields in
# report order, as the set file declares them.
KEYPAD_ITEMS="06 00 ff        Usage Page (Vendor-defined 0xff00)
09 01           Usage (0x0001)
a1 01           Collection (Application)
15 00             Logical Minimum (0)
26 ff 00          Logical Maximum (255)
85 02             Report ID (2)
75 08             Report Size (8)
95 07             Report Count (7)
09 02             Usage (0x0002)
81 02             Input (Data, Variable, Absolute)
09 03             Usage (0x0003)
91 02             Output (Data, Variable, Absolute)
09 10             Usage (0x0010)
b1 02             Feature (Data, Variable, Absolute)
c0              End Collection"
expect 0 "$KEYPAD_ITEMS" descriptor "${KEYPAD[@]}"
expect 0 "$KEYPAD_ITEMS" descriptor --items "${KEYPAD[@]}"
expect 0 "06 00 ff 09 02 a1 01 15 00 26 ff 00 75 08 95 08
09 02 81 02 09 03 91 02 09 10 b1 02 c0" descriptor --hex "${SENSOR[@]}"

expect 0 "" feature set 2 0xde 0xad 0xbe 0xef 1 2 3 "${KEYPAD[@]}"
expect 0 "02 de ad be ef 01 02 03
  Vendor-defined 0xff00: 0x0010 = 222 173 190 239 1 2 3" feature get 2 --decode "${KEYPAD[@]}"
expect 0 "" output 2 9 8 7 "${KEYPAD[@]}"
expect 0 "02 09 08 07 00 00 00 00
  Vendor-defined 0xff00: 0x0002 = 9 8 7 0 0 0 0" input 2 --decode "${KEYPAD[@]}"
expect 2 "zhid: feature report 2 holds 7 bytes after its ID, 8 given" feature set 2 1 2 3 4 5 6 7 8 "${KEYPAD[@]}"
expect 2 "zhid: the device has no feature report 3 (its feature reports: 2)" feature set 3 1 "${KEYPAD[@]}"

expect 0 "" feature set 0 1,2,3,4,5,6,7,0xff "${SENSOR[@]}"
expect 0 "0 1 2 3 4 5 6 7 255
  Vendor-defined 0xff00: 0x0010 = 1 2 3 4 5 6 7 255" feature get 0 --decode --format dec "${SENSOR[@]}"
expect 2 "zhid: the device has no feature report 1 (its feature reports have no ID: use 0)" \
  feature set 1 1 "${SENSOR[@]}"

# The fields device: buttons, a hat switch with its null state and signed axes; modifier
# bits and a key index, read through the HID parser's usage calls; several keys of a
# report of four slots, shorter than the longest feature report. (Its rebuilt descriptor
# is the library's to test.)
expect 0 "" feature set 1 0x05,0x28,0x9c,0xff,0xe8,0x03 "${FIELDS[@]}"
expect 0 "01 05 28 9c ff e8 03
  Buttons: Button 1 (Primary), Button 3 (Tertiary), Button 12
  Generic Desktop Controls: Hat Switch = 2
  Generic Desktop Controls: Direction-X = -100
  Generic Desktop Controls: Direction-Y = 1000" feature get 1 --decode "${FIELDS[@]}"
expect 0 "" feature set 1 0,0x80,0,0x80,0xff,0x7f "${FIELDS[@]}"
expect 0 "01 00 80 00 80 ff 7f
  Buttons: none
  Generic Desktop Controls: Hat Switch = null
  Generic Desktop Controls: Direction-X = -32768
  Generic Desktop Controls: Direction-Y = 32767" feature get 1 --decode "${FIELDS[@]}"
for keys in "0x22,1:Shift Left, Shift Right, A" "0,26:Z" "0x80,0:GUI Right" "0,27:none"; do
  sent=${keys%%:*}
  expect 0 "" feature set 2 "$sent" "${FIELDS[@]}"
  expect 0 "02 $(printf '%02x ' ${sent//,/ } | sed 's/ $//')
  Keyboard: ${keys#*:}" feature get 2 --decode "${FIELDS[@]}"
done
for keys in "1,2,3,26:A, B, C, Z" "5,0,0,0:E" "0,0,0,0:none"; do
  sent=${keys%%:*}
  expect 0 "" feature set 3 "$sent" "${FIELDS[@]}"
  expect 0 "03 $(printf '%02x ' ${sent//,/ } | sed 's/ $//')
  Keyboard: ${keys#*:}" feature get 3 --decode "${FIELDS[@]}"
done
expect 2 "zhid: feature report 3 holds 4 bytes after its ID, 5 given" feature set 3 1,2,3,4,5 "${FIELDS[@]}"

[ $failures -eq 0 ] && echo "zhid on the demo devices: passed"
exit $((failures != 0))
