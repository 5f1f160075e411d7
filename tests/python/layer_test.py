#!/usr/bin/env python3
"""zhid.py's layer through ctypes for real, over stub_zhid.c (a stand-in for zhid.dll
built against zhid.h on Linux): every call marshals its arguments and results as the
declarations say, failures raise ZHidError with the code and text, and every export is
called at least once.

  layer_test.py SOURCE_DIR STUB_LIBRARY
"""
import contextlib
import ctypes
import io
import os
import runpy
import sys

src, stub = sys.argv[1:3]
sys.dont_write_bytecode = True  # nothing of the test lands in the source tree
sys.path.insert(0, os.path.join(src, "bindings", "python"))
import zhid  # noqa: E402

lib = zhid.load(stub)
failures = []


def expect(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def raises(what, call, code):
    try:
        call()
    except zhid.ZHidError as error:
        expect(what + " code", error.code, code)
        expect(what + " text", bool(error.text), True)
        return
    failures.append(f"{what}: no ZHidError")


lines = []
zhid.set_console_sink(lines.append)
infos = zhid.list_devices()
expect("listing", [(i.vendorID, i.productID, i.deviceName.decode(), i.devicePath.decode()) for i in infos],
       [(0x7A10, 1, "zhid demo keypad", "stub-path"), (0x7A10, 2, "zhid demo sensor", "stub-path-2")])
expect("listing, capacity 1", len(zhid.list_devices(capacity=1)), 1)
raises("open of no device", lambda: zhid.Device.open(0x7A10, 9, 1, 0xFF00), zhid.ZHID_ERROR_NOT_FOUND)
expect("sink lines", [bytes(l) for l in lines], [b"+USBDevice", b"~USBDevice"])
zhid.set_console_sink(None)

with zhid.Device.open(0x7A10, 1, 1, 0xFF00) as device:
    cases = [
        ("feature", lambda: (device.send_feature(b"\x01\x02\x03"), device.read_feature())[1],
         b"\x01\x02\x03\x00\x00\x00\x00"),
        ("write, read", lambda: (device.write(b"\x02\x0a\x0b"), device.read(9, timeout_ms=500)), (3, b"\x02\x0a\x0b")),
        ("read, timeout", lambda: device.read(9, timeout_ms=0), None),
        ("timed write, read", lambda: (device.write(b"\x02\x0c", timeout_ms=100), device.read(9, 0)),
         (2, b"\x02\x0c")),
        ("timed write not taken", lambda: device.write(bytes(65), timeout_ms=100), None),
        ("timed write by ID, read", lambda: (device.write_by_report_id(5, b"\x0d", timeout_ms=100),
                                             device.read_by_report_id(5, 1)), (2, b"\x0d")),
        ("timed write by ID not taken", lambda: device.write_by_report_id(5, bytes(65), timeout_ms=0), None),
        ("output, input report", lambda: (device.send_output_report(2, b"\x05\x06"), device.read_input_report(2, 3))[1],
         b"\x02\x05\x06"),
        ("by report ID", lambda: (device.write_by_report_id(3, b"\x07\x08"), device.read_by_report_id(3, 2)),
         (3, b"\x07\x08")),
        ("package", lambda: (device.write_package(4, bytes(range(1, 10)), 7), device.read_package(4, 7, 2))[1],
         bytes(range(1, 10)) + bytes(5)),
        ("manufacturer", lambda: device.string(zhid.ZHID_STRING_MANUFACTURER), "zhid \u4e2d"),
        ("serial, absent", lambda: device.string(zhid.ZHID_STRING_SERIAL), ""),
        ("layout", lambda: (lambda l: (l.size, l.outputReportByteLength, l.outputReportIds[0]))(device.layout()),
         (800, 8, 2)),
        ("present", lambda: device.is_present(), True),
        ("report length", lambda: device.report_length(zhid.ZHID_REPORT_FEATURE, 2), 8),
        ("feature by ID", lambda: (device.set_feature_report(2, b"\x09\x08"), device.get_feature_report(2))[1],
         b"\x02\x09\x08" + bytes(5)),
        ("output by ID, read", lambda: (device.write_output_report(2, b"\x01"), device.read_report(8, 500))[1],
         (2, b"\x02\x01" + bytes(6))),
        ("read by ID, timeout", lambda: device.read_report(8, 0), None),
        ("descriptor", lambda: device.report_descriptor()[-2:], b"\x02\xc0"),
        ("reports", lambda: [(r.type, r.id, r.byteLength) for r in device.reports()],
         [(0, 2, 8), (1, 2, 8), (2, 2, 8)]),
        ("fields", lambda: [(f.bitOffset, f.logicalMinimum, f.path[0].usagePage) for f in device.report_fields()],
         [(8, -128, 0xFF00)]),
        ("usage value", lambda: (lambda r: (device.set_usage_value(2, 0xFF00, 0x10, -3, r),
                                            device.usage_value(2, 0xFF00, 0x10, r), bytes(r))[1:])(
            device.initialize_report(2, 2)), (-3, b"\x02\xfd" + bytes(6))),
        ("scaled value", lambda: (lambda r: (device.set_usage_value(2, 0xFF00, 0x10, 70, r, scaled=True),
                                             device.usage_value(2, 0xFF00, 0x10, r, scaled=True))[1])(
            device.initialize_report(2, 2)), 70),
        ("buttons", lambda: (lambda r: (device.set_usages(2, 9, [1, 3, 8], r), device.set_usages(2, 9, [3], r, on=False),
                                        device.usages(2, 9, r))[2])(device.initialize_report(2, 2)), [1, 8]),
    ]
    for what, call, want in cases:
        try:
            expect(what, call(), want)
        except Exception as error:  # noqa: BLE001 - any failure of a case is the finding
            failures.append(f"{what}: {type(error).__name__}: {error}")
    raises("feature too long", lambda: device.send_feature(bytes(8)), zhid.ZHID_ERROR_BAD_LENGTH)
    raises("blocking read of nothing", lambda: (device.read(9, timeout_ms=0), device.read(9)), zhid.ZHID_ERROR_TIMEOUT)
    raises("unknown string", lambda: device.string(9), zhid.ZHID_ERROR_BAD_ARGUMENT)
    raises("report of no such ID", lambda: device.get_feature_report(5), zhid.ZHID_ERROR_NO_SUCH_REPORT)
    raises("payload longer than its report", lambda: device.set_feature_report(2, bytes(8)), zhid.ZHID_ERROR_BAD_LENGTH)
try:
    device.read(9)
    failures.append("closed device: no ValueError")
except ValueError:
    pass

with zhid.Device.open(0x7A10, 1, 1, 0xFF00, feature_length=8):
    pass
with zhid.Device.open_path("stub-path") as device:
    expect("open by path", device.is_present(), True)
raises("open of no path", lambda: zhid.Device.open_path("nowhere"), zhid.ZHID_ERROR_NOT_FOUND)
expect("path string", zhid.path_string("stub-path", zhid.ZHID_STRING_PRODUCT), "zhid demo keypad")
expect("path layout", zhid.path_layout("stub-path").featureReportByteLength, 8)
expect("path descriptor", len(zhid.path_report_descriptor("stub-path")), 10)
expect("path reports", len(zhid.path_reports("stub-path")), 3)
expect("path fields", [f.usageMinimum for f in zhid.path_report_fields("stub-path")], [0x10])
raises("path of nothing", lambda: zhid.path_string("nowhere", 1), 2)
expect("version", zhid.library_version()[1].count("."), 2)

events = []
with zhid.Watch(lambda e, info, path: events.append((e, info.productID, path)), vendor_id=0x7A10,
                product_id=2, present_first=True):
    pass
expect("watch", events, [(zhid.ZHID_WATCH_ARRIVAL, 2, "stub-path-2")])

# What the layer leaves to zhid.lib: the raw-handle family, initDevice3 and readData.
raw = lib.initDevice4(b"stub-path")
report = (ctypes.c_uint8 * 8)(0, 9, 8, 7)
expect("raw feature", (lib.sendFeature1(raw, report, 8), lib.readFeature1(raw, report, 8), list(report[:4])),
       (True, True, [0, 9, 8, 7]))
pointer = lib.initDevice3(b"stub-path")
written, read, buffer = ctypes.c_uint32(), ctypes.c_uint32(), (ctypes.c_uint8 * 4)()
expect("raw data", (lib.writeData(pointer, (ctypes.c_uint8 * 2)(1, 2), 2, ctypes.byref(written)),
                    lib.readData(pointer, buffer, 4, ctypes.byref(read)), read.value, list(buffer[:2])),
       (True, True, 2, [1, 2]))
lib.destroyDevice(pointer)

# The README's Python example, its DLL path aside, runs through the same layer.
load = zhid.load
zhid.load = lambda path="zhid.dll": load(stub)
try:
    with contextlib.redirect_stdout(io.StringIO()) as printed:
        runpy.run_path(os.path.join(src, "examples", "python", "flat.py"), run_name="__main__")
    expect("examples/python/flat.py", printed.getvalue().splitlines()[-1], "02 01 02 03 04 05 06 07")
except Exception as error:  # noqa: BLE001 - any failure of the example is the finding
    failures.append(f"examples/python/flat.py: {type(error).__name__}: {error}")
zhid.load = load

lib.stub_calls.restype = ctypes.c_char_p
called = set(lib.stub_calls().decode().split())
for name in sorted(set(zhid.FUNCTIONS) - called):
    failures.append(f"{name}: declared, never called by this test")

for failure in failures:
    print("FAIL " + failure)
if not failures:
    print("zhid.py: every declaration called through ctypes with the results the stand-in gives")
sys.exit(1 if failures else 0)
