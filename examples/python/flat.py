"""The flat interface from Python through bindings/python/zhid.py: list the interfaces,
open the demo keypad (7A10:0001), send feature report 2 and read it back, and wait for an
input report. Run with zhid.py and zhid.dll beside it (untested on Windows, see
bindings/python/README.md)."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bindings", "python"))

# [readme flat]
import zhid

zhid.load(r"C:\path\to\zhid.dll")              # cdecl: ctypes.CDLL underneath
for info in zhid.list_devices():
    print(f"{info.vendorID:04X}:{info.productID:04X} {info.deviceName.decode()}")

with zhid.Device.open(0x7A10, 0x0001, 0x0001, 0xFF00) as device:
    device.set_feature_report(2, bytes([1, 2, 3, 4, 5, 6, 7]))
    print(device.get_feature_report(2).hex(" "))   # ID byte first, the library's length
    length = device.report_length(zhid.ZHID_REPORT_INPUT, 2)
    got = device.read_report(length, timeout_ms=500)  # (ID, bytes), or None: nothing in 500 ms
# [readme end]
