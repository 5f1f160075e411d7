#!/usr/bin/env bash
# Checks a built zhid.dll: its format, every flat export by its plain name, the class
# interface's exports, and that it imports nothing but system DLLs: no mingw runtime DLL,
# so zhid.dll is the only file a host needs.
set -euo pipefail
objdump=$1 dll=$2 pointer=$3
dump=$("$objdump" -p "$dll")
fail=0

format=$("$objdump" -f "$dll" | sed -n 's/.*file format //p')
if [ "$pointer" = 4 ]; then want=pei-i386; else want=pei-x86-64; fi
[ "$format" = "$want" ] || { echo "format $format, expected $want"; fail=1; }

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | sed -n 's/^\s*\[\s*[0-9]*\] //p')
for name in initDevice initDevice2 initDevice3 initDevice4 destroyDevice sendFeature readFeature \
            sendFeature1 readFeature1 writeData readData sendOutputReport readInputReport getSystemHid \
            openDevice writeDataByReportId readDataByReportId writeDataByPackage readDataByPackage \
            getDeviceString getPathString getDeviceLayout getPathLayout \
            getLibraryVersion getLibraryVersionString setConsoleSink \
            watchDevices unwatchDevices isDevicePresent; do
  grep -qx "$name" <<<"$exports" || { echo "flat export missing or decorated: $name"; fail=1; }
done
for name in readDataTimeout getLastErrorCode getLastErrorText writeDataTimeout writeDataByReportIdTimeout \
            getReportDescriptor getPathReportDescriptor getReports getPathReports getReportFields \
            getPathReportFields getReportLength setFeatureReport getFeatureReport writeOutputReport \
            readReportTimeout initializeReport getUsageValue setUsageValue getScaledUsageValue \
            setScaledUsageValue getUsages setUsages unsetUsages; do
  grep -qx "$name" <<<"$exports" || { echo "flat export missing or decorated: $name"; fail=1; }
done
for symbol in _ZN4ZHID9ZHIDTools13lastErrorCodeEv _ZN4ZHID9ZHIDTools13lastErrorTextB5cxx11Ev \
              _ZN4ZHID10ZUSBDevice15readDataTimeout _ZN4ZHID10ZUSBDevice25readDataByReportIdTimeout \
              _ZN4ZHID10ZUSBDevice24readDataByPackageTimeout; do
  grep -q "^$symbol" <<<"$exports" || { echo "class export missing: $symbol"; fail=1; }
done
for symbol in _ZN4ZHID9ZHIDTools13enumSystemHid _ZN4ZHID9ZHIDTools13walkSystemHid _ZN4ZHID10ZUSBDeviceC1Ev _ZN4ZHID10ZUSBDevice10initDevice \
              _ZN4ZHID10ZUSBDevice18writeDataByPackage _ZN4ZHID10ZHidDetailC1EOS0_ \
              _ZN4ZHID9ZHIDTools14setConsoleSink _ZN4ZHID11ZHidWatcher5start _ZN4ZHID11ZHidWatcher7unwatch \
              _ZNK4ZHID10ZUSBDevice9isPresent _ZNK4ZHID10ZUSBDevice19getReportDescriptor \
              _ZN4ZHID9ZHIDTools23getPathReportDescriptor _ZN4ZHID10ZUSBDevice16getFeatureReport; do
  grep -q "^$symbol" <<<"$exports" || { echo "class export missing: $symbol"; fail=1; }
done

allowed="kernel32.dll setupapi.dll hid.dll msvcrt.dll user32.dll"
for import in $(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | tr 'A-Z' 'a-z'); do
  grep -qw -- "$import" <<<"$allowed" || { echo "unexpected import: $import"; fail=1; }
done

[ $fail = 0 ] && echo "zhid.dll ($format): exports and imports as expected"
exit $fail
