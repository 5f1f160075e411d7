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
from ctypes import (CFUNCTYPE, POINTER, Structure, c_bool, c_char, c_char_p, c_int, c_int8, c_int32,
                    c_int64, c_uint8, c_uint16, c_uint32, c_void_p)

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
ZHID_ERROR_PARTIAL_WRITE = 0x20000009
ZHID_ERROR_NO_SUCH_REPORT = 0x2000000A

# Device strings.
ZHID_STRING_MANUFACTURER = 1
ZHID_STRING_PRODUCT = 2
ZHID_STRING_SERIAL = 3
ZHID_STRING_CAPACITY = 768

# Watches (watch_types.h).
ZHID_WATCH_ARRIVAL = 1
ZHID_WATCH_REMOVAL = 2
ZHID_WATCH_PRESENT_FIRST = 0x1

# Report types, field flags and collection types (reports.h).
ZHID_REPORT_INPUT = 0
ZHID_REPORT_OUTPUT = 1
ZHID_REPORT_FEATURE = 2
ZHID_FIELD_CONSTANT = 0x0001
ZHID_FIELD_VARIABLE = 0x0002
ZHID_FIELD_RELATIVE = 0x0004
ZHID_FIELD_WRAP = 0x0008
ZHID_FIELD_NONLINEAR = 0x0010
ZHID_FIELD_NO_PREFERRED = 0x0020
ZHID_FIELD_NULL_STATE = 0x0040
ZHID_FIELD_VOLATILE = 0x0080
ZHID_FIELD_BUFFERED_BYTES = 0x0100
ZHID_COLLECTION_PHYSICAL = 0
ZHID_COLLECTION_APPLICATION = 1
ZHID_COLLECTION_LOGICAL = 2
ZHID_COLLECTION_REPORT = 3
ZHID_COLLECTION_NAMED_ARRAY = 4
ZHID_COLLECTION_USAGE_SWITCH = 5
ZHID_COLLECTION_USAGE_MODIFIER = 6
ZHID_COLLECTION_DEPTH = 8
ZHID_ANY_COLLECTION = 0xFFFF
ZHID_DESCRIPTOR_CAPACITY = 65535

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


class ZHidReport(Structure):
    """One report: type, ID and length with the ID byte; versioned (size first)."""
    _pack_ = 1
    _fields_ = [
        ("size", c_uint32),
        ("type", c_uint8),
        ("id", c_uint8),
        ("byteLength", c_uint16),
        ("fieldCount", c_uint16),
        ("reserved", c_uint16),
    ]


class ZHidCollection(Structure):
    """One collection of a field's path."""
    _pack_ = 1
    _fields_ = [
        ("type", c_uint8),
        ("usagePage", c_uint16),
        ("usage", c_uint16),
    ]


class ZHidReportField(Structure):
    """One field of a report (a capability, or constant padding); versioned (size first)."""
    _pack_ = 1
    _fields_ = [
        ("size", c_uint32),
        ("reportType", c_uint8),
        ("reportId", c_uint8),
        ("isButton", c_uint8),
        ("isRange", c_uint8),
        ("bitOffset", c_uint32),
        ("bitSize", c_uint16),
        ("reportCount", c_uint16),
        ("flags", c_uint16),
        ("usagePage", c_uint16),
        ("usageMinimum", c_uint16),
        ("usageMaximum", c_uint16),
        ("logicalMinimum", c_int32),
        ("logicalMaximum", c_int32),
        ("physicalMinimum", c_int32),
        ("physicalMaximum", c_int32),
        ("unit", c_uint32),
        ("unitExponent", c_int8),
        ("reserved0", c_uint8),
        ("linkCollection", c_uint16),
        ("dataIndexMinimum", c_uint16),
        ("dataIndexMaximum", c_uint16),
        ("stringMinimum", c_uint16),
        ("stringMaximum", c_uint16),
        ("designatorMinimum", c_uint16),
        ("designatorMaximum", c_uint16),
        ("collectionDepth", c_uint8),
        ("reserved1", c_uint8),
        ("path", ZHidCollection * 8),
        ("reserved2", c_uint8 * 10),
    ]


# Callbacks, cdecl. Their line and path arguments are valid during the call only.
ZHidWatchCallback = CFUNCTYPE(None, c_void_p, c_uint32, POINTER(ZHidInfo), c_char_p, c_void_p)
ZHidConsoleSink = CFUNCTYPE(None, POINTER(c_char), c_uint32, c_void_p)

_bytes = POINTER(c_uint8)
_u32p = POINTER(c_uint32)
_u16p = POINTER(c_uint16)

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
    "writeDataTimeout": (c_int, [c_void_p, _bytes, c_uint32, _u32p, c_uint32]),
    "writeDataByReportIdTimeout": (c_int, [c_void_p, c_uint8, _bytes, c_uint32, _u32p, c_uint32]),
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
    "getReportDescriptor": (c_bool, [c_void_p, _bytes, c_uint32, _u32p]),
    "getPathReportDescriptor": (c_bool, [c_char_p, _bytes, c_uint32, _u32p]),
    "getReports": (c_bool, [c_void_p, POINTER(ZHidReport), c_uint32, _u32p]),
    "getPathReports": (c_bool, [c_char_p, POINTER(ZHidReport), c_uint32, _u32p]),
    "getReportFields": (c_bool, [c_void_p, POINTER(ZHidReportField), c_uint32, _u32p]),
    "getPathReportFields": (c_bool, [c_char_p, POINTER(ZHidReportField), c_uint32, _u32p]),
    "getReportLength": (c_bool, [c_void_p, c_uint8, c_uint8, _u32p]),
    "setFeatureReport": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32]),
    "getFeatureReport": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32, _u32p]),
    "writeOutputReport": (c_bool, [c_void_p, c_uint8, _bytes, c_uint32]),
    "readReportTimeout": (c_int, [c_void_p, _bytes, c_uint32, _bytes, _u32p, c_uint32]),
    "initializeReport": (c_bool, [c_void_p, c_uint8, c_uint8, _bytes, c_uint32, _u32p]),
    "getUsageValue": (c_bool, [c_void_p, c_uint8, c_uint16, c_uint16, c_uint16, _bytes, c_uint32,
                               POINTER(c_int64)]),
    "setUsageValue": (c_bool, [c_void_p, c_uint8, c_uint16, c_uint16, c_uint16, c_int64, _bytes, c_uint32]),
    "getScaledUsageValue": (c_bool, [c_void_p, c_uint8, c_uint16, c_uint16, c_uint16, _bytes, c_uint32,
                                     POINTER(c_int32)]),
    "setScaledUsageValue": (c_bool, [c_void_p, c_uint8, c_uint16, c_uint16, c_uint16, c_int32, _bytes,
                                     c_uint32]),
    "getUsages": (c_bool, [c_void_p, c_uint8, c_uint16, c_uint16, _bytes, c_uint32, _u16p, c_uint32, _u32p]),
    "setUsages": (c_bool, [c_void_p, c_uint8, c_uint16, c_uint16, _u16p, c_uint32, _bytes, c_uint32]),
    "unsetUsages": (c_bool, [c_void_p, c_uint8, c_uint16, c_uint16, _u16p, c_uint32, _bytes, c_uint32]),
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


def _records(kind, query, what):
    """A versioned record list: how many, then that many, the first one's size set."""
    count = c_uint32()
    query(None, 0, ctypes.byref(count))
    if count.value == 0:
        return []
    records = (kind * count.value)()
    records[0].size = ctypes.sizeof(kind)
    if not query(records, count.value, ctypes.byref(count)):
        _fail(what)
    return list(records[:count.value])


def _descriptor(query, what):
    length = c_uint32()
    query(None, 0, ctypes.byref(length))
    buffer = (c_uint8 * max(length.value, 1))()
    if not query(buffer, length.value, ctypes.byref(length)):
        _fail(what)
    return bytes(buffer[:length.value])


def path_report_descriptor(path):
    """The report descriptor of a listed path, rebuilt from what the parser tells."""
    return _descriptor(lambda b, c, n: _lib().getPathReportDescriptor(path.encode(), b, c, n),
                       "getPathReportDescriptor")


def path_reports(path):
    """The reports (ZHidReport) of a listed path, one per type and ID."""
    return _records(ZHidReport, lambda r, c, n: _lib().getPathReports(path.encode(), r, c, n), "getPathReports")


def path_report_fields(path):
    """The fields (ZHidReportField) of a listed path's reports."""
    return _records(ZHidReportField, lambda r, c, n: _lib().getPathReportFields(path.encode(), r, c, n),
                    "getPathReportFields")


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

    def write(self, report, timeout_ms=None):
        """A whole report (report ID first); returns the count written, or None when the
        device did not take it within timeout_ms (None: no timeout)."""
        data, length = _in(report)
        written = c_uint32()
        if timeout_ms is None:
            if not _lib().writeData(self._device(), data, length, ctypes.byref(written)):
                _fail("writeData")
            return written.value
        got = _lib().writeDataTimeout(self._device(), data, length, ctypes.byref(written), timeout_ms)
        if got == ZHID_READ_FAILED:
            _fail("writeDataTimeout")
        return written.value if got == ZHID_READ_DATA else None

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

    def write_by_report_id(self, report_id, payload, timeout_ms=None):
        """payload behind report_id as one report; the count written, or None on a timeout."""
        data, length = _in(payload)
        written = c_uint32()
        if timeout_ms is None:
            if not _lib().writeDataByReportId(self._device(), report_id, data, length, ctypes.byref(written)):
                _fail("writeDataByReportId")
            return written.value
        got = _lib().writeDataByReportIdTimeout(self._device(), report_id, data, length, ctypes.byref(written),
                                                timeout_ms)
        if got == ZHID_READ_FAILED:
            _fail("writeDataByReportIdTimeout")
        return written.value if got == ZHID_READ_DATA else None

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

    # Reports of any ID with explicit lengths (each counts the ID byte).
    def report_length(self, report_type, report_id):
        """The length of that report, ID byte counted (ZHID_REPORT_* types)."""
        length = c_uint32()
        if not _lib().getReportLength(self._device(), report_type, report_id, ctypes.byref(length)):
            _fail("getReportLength")
        return length.value

    def set_feature_report(self, report_id, payload):
        """Feature report report_id: its ID byte, payload, zeros after it."""
        data, length = _in(payload)
        if not _lib().setFeatureReport(self._device(), report_id, data, length):
            _fail("setFeatureReport")

    def get_feature_report(self, report_id):
        """Feature report report_id, ID byte first."""
        capacity = self.report_length(ZHID_REPORT_FEATURE, report_id)
        buffer = (c_uint8 * capacity)()
        length = c_uint32()
        if not _lib().getFeatureReport(self._device(), report_id, buffer, capacity, ctypes.byref(length)):
            _fail("getFeatureReport")
        return bytes(buffer[:length.value])

    def write_output_report(self, report_id, payload):
        data, length = _in(payload)
        if not _lib().writeOutputReport(self._device(), report_id, data, length):
            _fail("writeOutputReport")

    def read_report(self, capacity, timeout_ms=INFINITE):
        """One input report as (ID, bytes with the ID byte first), or None when none came."""
        buffer = (c_uint8 * max(capacity, 1))()
        report_id, length = c_uint8(), c_uint32()
        got = _lib().readReportTimeout(self._device(), buffer, capacity, ctypes.byref(report_id),
                                       ctypes.byref(length), timeout_ms)
        if got == ZHID_READ_FAILED:
            _fail("readReportTimeout")
        return (report_id.value, bytes(buffer[:length.value])) if got == ZHID_READ_DATA else None

    def report_descriptor(self):
        return _descriptor(lambda b, c, n: _lib().getReportDescriptor(self._device(), b, c, n), "getReportDescriptor")

    def reports(self):
        return _records(ZHidReport, lambda r, c, n: _lib().getReports(self._device(), r, c, n), "getReports")

    def report_fields(self):
        return _records(ZHidReportField, lambda r, c, n: _lib().getReportFields(self._device(), r, c, n),
                        "getReportFields")

    # Reports in a bytearray through the parser's report calls.
    def initialize_report(self, report_type, report_id):
        """That report as the parser makes it (ID byte, null values, zeros), a bytearray."""
        capacity = self.report_length(report_type, report_id)
        buffer = (c_uint8 * capacity)()
        length = c_uint32()
        if not _lib().initializeReport(self._device(), report_type, report_id, buffer, capacity,
                                       ctypes.byref(length)):
            _fail("initializeReport")
        return bytearray(buffer[:length.value])

    def usage_value(self, report_type, usage_page, usage, report, collection=ZHID_ANY_COLLECTION, scaled=False):
        data, length = _in(report)
        value = c_int32() if scaled else c_int64()
        call = _lib().getScaledUsageValue if scaled else _lib().getUsageValue
        if not call(self._device(), report_type, usage_page, collection, usage, data, length, ctypes.byref(value)):
            _fail("getScaledUsageValue" if scaled else "getUsageValue")
        return value.value

    def set_usage_value(self, report_type, usage_page, usage, value, report, collection=ZHID_ANY_COLLECTION,
                        scaled=False):
        """Stores the value in report, a bytearray, in place."""
        buffer = (c_uint8 * len(report)).from_buffer(report)
        call = _lib().setScaledUsageValue if scaled else _lib().setUsageValue
        if not call(self._device(), report_type, usage_page, collection, usage, value, buffer, len(report)):
            _fail("setScaledUsageValue" if scaled else "setUsageValue")

    def usages(self, report_type, usage_page, report, collection=ZHID_ANY_COLLECTION):
        """The buttons of usage_page that are on in report."""
        data, length = _in(report)
        count = c_uint32()
        _lib().getUsages(self._device(), report_type, usage_page, collection, data, length, None, 0,
                         ctypes.byref(count))
        found = (c_uint16 * max(count.value, 1))()
        if not _lib().getUsages(self._device(), report_type, usage_page, collection, data, length, found,
                                count.value, ctypes.byref(count)):
            _fail("getUsages")
        return list(found[:count.value])

    def set_usages(self, report_type, usage_page, usages, report, on=True, collection=ZHID_ANY_COLLECTION):
        """Turns the buttons on (or off) in report, a bytearray, in place."""
        buffer = (c_uint8 * len(report)).from_buffer(report)
        wanted = (c_uint16 * max(len(usages), 1))(*usages)
        call = _lib().setUsages if on else _lib().unsetUsages
        if not call(self._device(), report_type, usage_page, collection, wanted, len(usages), buffer, len(report)):
            _fail("setUsages" if on else "unsetUsages")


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
