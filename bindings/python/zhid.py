"""zhid for Python on Windows: ctypes declarations of zhid.dll's flat interface, its
records, and a small layer over them (a device class, the listing, watches, the console
sink).

    import zhid
    zhid.load(r"C:\\path\\to\\zhid.dll")       # or zhid.load() for zhid.dll on the search path
    with zhid.Device.open(0x7A10, 0x0001, 0x0001, 0xFF00) as device:
        device.send_feature(bytes([1, 2, 3]))

The DLL uses the C calling convention on both architectures (ctypes.CDLL, CFUNCTYPE);
take the zip whose architecture is that of the Python interpreter. `lib` is the loaded
DLL with every export declared, for calls the layer does not cover.
"""
import ctypes
from ctypes import (CFUNCTYPE, POINTER, Structure, c_bool, c_char, c_char_p, c_int, c_uint8,
                    c_uint16, c_uint32, c_void_p)

# Results of readDataTimeout.
ZHID_READ_DATA = 1
ZHID_READ_TIMEOUT = 0
ZHID_READ_FAILED = -1

# The library's own error codes (errors.h).
ZHID_ERROR_NOT_RUNNING = 0x20000001
ZHID_ERROR_RUNNING = 0x20000002
ZHID_ERROR_BAD_LENGTH = 0x20000003
ZHID_ERROR_NULL_POINTER = 0x20000004
ZHID_ERROR_NO_MEMORY = 0x20000005
ZHID_ERROR_NOT_FOUND = 0x20000006
ZHID_ERROR_TIMEOUT = 0x20000007
ZHID_ERROR_BAD_ARGUMENT = 0x20000008

# Device strings.
ZHID_STRING_MANUFACTURER = 1
ZHID_STRING_PRODUCT = 2
ZHID_STRING_SERIAL = 3
ZHID_STRING_CAPACITY = 768

# Watches (watch_types.h).
ZHID_WATCH_ARRIVAL = 1
ZHID_WATCH_REMOVAL = 2
ZHID_WATCH_PRESENT_FIRST = 0x1

# A timeout of no limit.
INFINITE = 0xFFFFFFFF


class ZHidInfo(Structure):
    """One listed interface, 262 bytes, packed."""
    _pack_ = 1
    _fields_ = [
        ("vendorID", c_uint16),
        ("productID", c_uint16),
        ("versionNumber", c_uint16),
        ("devicePath", c_char * 125),
        ("deviceName", c_char * 125),
        ("usage", c_uint16),
        ("usagePage", c_uint16),
        ("featureReportByteLength", c_uint16),
    ]


class ZHidLayout(Structure):
    """A device's report lengths, capability counts and report IDs; set size first."""
    _fields_ = [
        ("size", c_uint32),
        ("usage", c_uint16),
        ("usagePage", c_uint16),
        ("inputReportByteLength", c_uint16),
        ("outputReportByteLength", c_uint16),
        ("featureReportByteLength", c_uint16),
        ("inputValueCaps", c_uint16),
        ("inputButtonCaps", c_uint16),
        ("outputValueCaps", c_uint16),
        ("outputButtonCaps", c_uint16),
        ("featureValueCaps", c_uint16),
        ("featureButtonCaps", c_uint16),
        ("inputReportIdCount", c_uint16),
        ("outputReportIdCount", c_uint16),
        ("featureReportIdCount", c_uint16),
        ("inputReportIds", c_uint8 * 256),
        ("outputReportIds", c_uint8 * 256),
        ("featureReportIds", c_uint8 * 256),
    ]


class ZHidWatchFilter(Structure):
    """The interfaces a watch reports: each field that is not 0 must match."""
    _fields_ = [
        ("vendorID", c_uint16),
        ("productID", c_uint16),
        ("usage", c_uint16),
        ("usagePage", c_uint16),
    ]


# Callbacks, cdecl. Their line and path arguments are valid during the call only.
ZHidWatchCallback = CFUNCTYPE(None, c_void_p, c_uint32, POINTER(ZHidInfo), c_char_p, c_void_p)
ZHidConsoleSink = CFUNCTYPE(None, POINTER(c_char), c_uint32, c_void_p)

_bytes = POINTER(c_uint8)
_u32p = POINTER(c_uint32)

# Every export of zhid.def: name -> (result, arguments).
FUNCTIONS = {
    "initDevice": (c_void_p, [c_uint16, c_uint16, c_uint16, c_uint16]),
    "initDevice2": (c_void_p, [c_uint16, c_uint16, c_uint16, c_uint16, c_uint16]),
    "initDevice3": (c_void_p, [c_char_p]),
    "initDevice4": (c_void_p, [c_char_p]),
    "destroyDevice": (c_bool, [c_void_p]),
    "sendFeature": (c_bool, [c_void_p, _bytes, c_uint32]),
    "readFeature": (c_bool, [c_void_p, _bytes, _u32p]),
    "sendFeature1": (c_bool, [c_void_p, _bytes, c_uint32]),
    "readFeature1": (c_bool, [c_void_p, _bytes, c_uint32]),
    "writeData": (c_bool, [c_void_p, _bytes, c_uint32, _u32p]),
    "readData": (c_bool, [c_void_p, _bytes, c_uint32, _u32p]),
    "readDataTimeout": (c_int, [c_void_p, _bytes, c_uint32, _u32p, c_uint32]),
    "sendOutputReport": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32]),
    "readInputReport": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32]),
    "getSystemHid": (c_bool, [POINTER(POINTER(ZHidInfo)), c_uint16, POINTER(c_uint16)]),
    "openDevice": (c_void_p, [c_char_p]),
    "writeDataByReportId": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32, _u32p]),
    "readDataByReportId": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32, _u32p]),
    "writeDataByPackage": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32, c_uint32]),
    "readDataByPackage": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32, c_uint32]),
    "getDeviceString": (c_bool, [c_void_p, c_int, c_char_p, c_uint32]),
    "getPathString": (c_bool, [c_char_p, c_int, c_char_p, c_uint32]),
    "getDeviceLayout": (c_bool, [c_void_p, POINTER(ZHidLayout)]),
    "getPathLayout": (c_bool, [c_char_p, POINTER(ZHidLayout)]),
    "getLibraryVersion": (c_uint32, []),
    "getLibraryVersionString": (c_char_p, []),
    "watchDevices": (c_void_p, [POINTER(ZHidWatchFilter), c_uint32, ZHidWatchCallback, c_void_p]),
    "unwatchDevices": (c_bool, [c_void_p]),
    "isDevicePresent": (c_bool, [c_void_p]),
    "setConsoleSink": (None, [ZHidConsoleSink, c_void_p]),
    "getLastErrorCode": (c_uint32, []),
    "getLastErrorText": (c_uint32, [c_char_p, c_uint32]),
}

lib = None


def load(path="zhid.dll"):
    """Loads the DLL (cdecl) and declares every export; returns it (also as zhid.lib)."""
    global lib
    dll = ctypes.CDLL(path)
    for name, (result, arguments) in FUNCTIONS.items():
        function = getattr(dll, name)
        function.restype = result
        function.argtypes = arguments
    lib = dll
    return dll


def _lib():
    if lib is None:
        raise RuntimeError("zhid.load() first")
    return lib


class ZHidError(Exception):
    """A failed call: the calling thread's error code and its text."""

    def __init__(self, what, code, text):
        super().__init__(f"{what}: {text} (error {code:#x})")
        self.code = code
        self.text = text


def last_error():
    """The calling thread's last error: (code, text)."""
    size = _lib().getLastErrorText(None, 0) + 1
    text = ctypes.create_string_buffer(size)
    _lib().getLastErrorText(text, size)
    return _lib().getLastErrorCode(), text.value.decode("utf-8", "replace")


def _fail(what):
    code, text = last_error()
    raise ZHidError(what, code, text)


def _in(data):
    """Bytes for a call that reads them: a ctypes array and its length."""
    data = bytes(data)
    return (c_uint8 * max(len(data), 1)).from_buffer_copy(data or b"\0"), len(data)


def list_devices(capacity=256):
    """The present interfaces as ZHidInfo records (a path longer than 124 bytes is cut)."""
    records = (ZHidInfo * capacity)()
    first = ctypes.cast(records, POINTER(ZHidInfo))
    count = c_uint16()
    if not _lib().getSystemHid(ctypes.byref(first), capacity, ctypes.byref(count)):
        _fail("getSystemHid")
    return [records[i] for i in range(min(count.value, capacity))]


def path_string(path, which):
    """A device string of a listed path, in full ("" when the device has none)."""
    text = ctypes.create_string_buffer(ZHID_STRING_CAPACITY)
    if not _lib().getPathString(path.encode(), which, text, ZHID_STRING_CAPACITY):
        _fail("getPathString")
    return text.value.decode("utf-8")


def path_layout(path):
    """The report layout of a listed path."""
    layout = ZHidLayout(size=ctypes.sizeof(ZHidLayout))
    if not _lib().getPathLayout(path.encode(), ctypes.byref(layout)):
        _fail("getPathLayout")
    return layout


def library_version():
    """The loaded DLL's version: (number, text)."""
    return _lib().getLibraryVersion(), _lib().getLibraryVersionString().decode()


class Device:
    """A device object: owns its pointer until close() (or the end of a with block)."""

    def __init__(self, pointer, what):
        self._pointer = None
        if not pointer:
            _fail(what)
        self._pointer = pointer

    @classmethod
    def open(cls, vendor_id, product_id, usage, usage_page, feature_length=0):
        """The first interface with these identifiers (feature_length 0: any)."""
        if feature_length:
            return cls(_lib().initDevice2(vendor_id, product_id, usage, usage_page, feature_length), "initDevice2")
        return cls(_lib().initDevice(vendor_id, product_id, usage, usage_page), "initDevice")

    @classmethod
    def open_path(cls, path):
        """The interface at path, opened directly without a walk."""
        return cls(_lib().openDevice(path.encode()), "openDevice")

    def close(self):
        if self._pointer:
            _lib().destroyDevice(self._pointer)
            self._pointer = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def __del__(self):
        if lib is not None:
            self.close()

    def _device(self):
        if not self._pointer:
            raise ValueError("the device is closed")
        return self._pointer

    def send_feature(self, payload):
        data, length = _in(payload)
        if not _lib().sendFeature(self._device(), data, length):
            _fail("sendFeature")

    def read_feature(self):
        """The feature report after its report ID (FeatureReportByteLength - 1 bytes)."""
        buffer = (c_uint8 * 2048)()
        length = c_uint32()
        if not _lib().readFeature(self._device(), buffer, ctypes.byref(length)):
            _fail("readFeature")
        return bytes(buffer[:length.value])

    def write(self, report):
        """A whole report (report ID first); returns the count written."""
        data, length = _in(report)
        written = c_uint32()
        if not _lib().writeData(self._device(), data, length, ctypes.byref(written)):
            _fail("writeData")
        return written.value

    def read(self, length, timeout_ms=INFINITE):
        """One report of up to length bytes, or None when none came within timeout_ms."""
        buffer = (c_uint8 * max(length, 1))()
        read = c_uint32()
        got = _lib().readDataTimeout(self._device(), buffer, length, ctypes.byref(read), timeout_ms)
        if got == ZHID_READ_FAILED:
            _fail("readDataTimeout")
        return bytes(buffer[:read.value]) if got == ZHID_READ_DATA else None

    def send_output_report(self, report_id, payload):
        data, length = _in(payload)
        if not _lib().sendOutputReport(self._device(), report_id, data, length):
            _fail("sendOutputReport")

    def read_input_report(self, report_id, length):
        """The whole input report of that ID, report ID first (length must hold it)."""
        buffer = (c_uint8 * max(length, 1))()
        if not _lib().readInputReport(self._device(), report_id, buffer, length):
            _fail("readInputReport")
        return bytes(buffer[:length])

    def write_by_report_id(self, report_id, payload):
        data, length = _in(payload)
        written = c_uint32()
        if not _lib().writeDataByReportId(self._device(), report_id, data, length, ctypes.byref(written)):
            _fail("writeDataByReportId")
        return written.value

    def read_by_report_id(self, report_id, length):
        """length bytes after byte 0 of one report (zeros where it was short)."""
        buffer = (c_uint8 * max(length, 1))()
        read = c_uint32()
        if not _lib().readDataByReportId(self._device(), report_id, buffer, length, ctypes.byref(read)):
            _fail("readDataByReportId")
        return bytes(buffer[:length])

    def write_package(self, report_id, payload, packet_size):
        data, length = _in(payload)
        if not _lib().writeDataByPackage(self._device(), report_id, data, length, packet_size):
            _fail("writeDataByPackage")

    def read_package(self, report_id, packet_size, count):
        buffer = (c_uint8 * max(packet_size * count, 1))()
        if not _lib().readDataByPackage(self._device(), report_id, buffer, packet_size, count):
            _fail("readDataByPackage")
        return bytes(buffer[:packet_size * count])

    def string(self, which):
        """A device string (ZHID_STRING_*) in full; "" when the device has none."""
        text = ctypes.create_string_buffer(ZHID_STRING_CAPACITY)
        if not _lib().getDeviceString(self._device(), which, text, ZHID_STRING_CAPACITY):
            _fail("getDeviceString")
        return text.value.decode("utf-8")

    def layout(self):
        layout = ZHidLayout(size=ctypes.sizeof(ZHidLayout))
        if not _lib().getDeviceLayout(self._device(), ctypes.byref(layout)):
            _fail("getDeviceLayout")
        return layout

    def is_present(self):
        return bool(_lib().isDevicePresent(self._device()))


class Watch:
    """A hotplug watch: callback(event, info, path) runs on a thread of the library's, one
    call at a time, until close(). info is a copy of the interface's ZHidInfo."""

    def __init__(self, callback, vendor_id=0, product_id=0, usage=0, usage_page=0, present_first=False):
        def deliver(watch, event, info, path, context):
            record = ZHidInfo()
            ctypes.memmove(ctypes.byref(record), info, ctypes.sizeof(ZHidInfo))
            callback(event, record, path.decode("utf-8", "replace"))

        self._deliver = ZHidWatchCallback(deliver)  # kept alive while the library may call it
        flags = ZHID_WATCH_PRESENT_FIRST if present_first else 0
        wanted = ZHidWatchFilter(vendor_id, product_id, usage, usage_page)
        self._watch = _lib().watchDevices(ctypes.byref(wanted), flags, self._deliver, None)
        if not self._watch:
            _fail("watchDevices")

    def close(self):
        """Ends the watch; no call comes after it (from another thread than the watch's)."""
        if self._watch:
            _lib().unwatchDevices(self._watch)
            self._watch = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


_sink = None


def set_console_sink(sink):
    """Sends the library's console lines to sink(line: bytes) instead of standard output
    (None restores it). Called on the thread that prints."""
    global _sink
    if sink is None:
        _lib().setConsoleSink(ZHidConsoleSink(), None)
        _sink = None
        return
    keep = ZHidConsoleSink(lambda line, length, context: sink(ctypes.string_at(line, length)))
    _lib().setConsoleSink(keep, None)
    _sink = keep  # the library keeps calling it until it is replaced
