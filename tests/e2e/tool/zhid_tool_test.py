#!/usr/bin/env python3
"""End-to-end tests of zhid.exe against the standard virtual devices.

Each case runs the tool once under Wine in the shared e2e prefix and compares its exit
code and its whole standard output and standard error, line by line. Bad arguments are
checked to have sent nothing: the devices' stored reports are read back afterwards.
The watch's cases install and remove devices of their own with vhid.exe.

    zhid_tool_test.py RUN_SH PREFIX ARCH ZHID_EXE CTRL_C_EXE VERSION VHID_EXE INF
"""
import json
import os
import queue
import shlex
import subprocess
import sys
import tempfile
import threading
import time

GUID = "{4d1e55b2-f16f-11cf-88cb-001111000030}"
CALL_BOUND_S = 20  # bounds a call that must return; not a speed goal


def path(pid, instance="0000"):
    return "\\\\?\\hid#vid_7a01&pid_%04x#%s#%s" % (pid, instance, GUID)


NUMBERED = ["--vid", "0x7a01", "--pid", "1"]
UNNUMBERED = ["--vid", "0x7a01", "--pid", "2"]
NO_OUTPUT = ["--vid", "0x7a01", "--pid", "4"]

# The standard set as list prints it (devices.txt), in the walk's order.
LONGNAME = "zhid C \u4e2d\u0100 product name of 64 UTF-16 units, no terminator.......Z"
BY = ' manufacturer "zhid tests"'
LISTED = {
    1: path(1) + ' 7a01:0001 ff00:0001 in 8 out 8 feature 8 "zhid A numbered"' + BY + ' serial "ZA-0001"',
    2: path(2) + ' 7a01:0002 ff00:0001 in 9 out 9 feature 9 "zhid B unnumbered"' + BY,
    3: path(3) + ' 7a01:0003 ff00:0001 in 5 out 5 feature 3 "%s"' % LONGNAME + BY,
    4: path(4) + ' 7a01:0004 ff00:0001 in 5 out 0 feature 13 "zhid D many values"' + BY,
    5: path(5) + ' 7a01:0005 ff00:0001 in 5 out 5 feature 5 "zhid E no values"' + BY,
    6: path(6) + ' 7a01:0006 ff42:000f in 9 out 0 feature 17 "zhid twin"' + BY,
    "6b": path(6, "0001") + ' 7a01:0006 ff42:000f in 9 out 0 feature 33 "zhid twin"' + BY,
    7: path(7) + ' 7a01:0007 ff00:0001 in 9 out 9 feature 5 "zhid removal"' + BY,
    9: path(9) + ' 7a01:0009 ff00:0001 in 2048 out 2048 feature 2048 "zhid large"' + BY,
    10: path(10) + ' 7a01:000a ff00:0001 in 2101 out 2101 feature 2101 "zhid oversize"' + BY,
    11: path(11) + ' 7a01:000b ff00:0001 in 5 out 0 feature 3 "zhid buttons"' + BY,
}
LISTED_ORDER = [1, 2, 3, 4, 5, 6, "6b", 7, 9, 10, 11]


def json_record(pid, version, page, usage, lengths, product, instance="0000", serial=None):
    return {"path": path(pid, instance), "vendorId": 0x7A01, "productId": pid, "version": version,
            "usagePage": page, "usage": usage, "inputReportLength": lengths[0],
            "outputReportLength": lengths[1], "featureReportLength": lengths[2],
            "product": product, "manufacturer": "zhid tests", "serialNumber": serial}


JSON_LISTED = [
    json_record(1, 0x100, 0xFF00, 1, (8, 8, 8), "zhid A numbered", serial="ZA-0001"),
    json_record(2, 0x200, 0xFF00, 1, (9, 9, 9), "zhid B unnumbered"),
    json_record(3, 0x300, 0xFF00, 1, (5, 5, 3), LONGNAME),
    json_record(4, 0x400, 0xFF00, 1, (5, 0, 13), "zhid D many values"),
    json_record(5, 0x500, 0xFF00, 1, (5, 5, 5), "zhid E no values"),
    json_record(6, 0x600, 0xFF42, 0x0F, (9, 0, 17), "zhid twin"),
    json_record(6, 0x600, 0xFF42, 0x0F, (9, 0, 33), "zhid twin", "0001"),
    json_record(7, 0x700, 0xFF00, 1, (9, 9, 5), "zhid removal"),
    json_record(9, 0x900, 0xFF00, 1, (2048, 2048, 2048), "zhid large"),
    json_record(10, 0xA00, 0xFF00, 1, (2101, 2101, 2101), "zhid oversize"),
    json_record(11, 0xB00, 0xFF00, 1, (5, 0, 3), "zhid buttons"),
]

NUMBERED_BLOCK = [
    "", "----- base info -----", "DevicePath: " + path(1), "VendorID: 0x7a01", "ProductID: 0x1",
    "VersionNumber: 100", "DeviceName: zhid A numbered", "----- capAbilities -----", "Usage: 0x1",
    "UsagePage: 0xff00", "Feature report: 4", "NumberFeatureValueCaps: 4", "FeatureReportByteLength: 8",
    "NumberInputValueCaps: 1", "InputReportByteLength: 8", "NumberOutputValueCaps: 1",
    "OutputReportByteLength: 8", "----- capAbilities Value -----", "capAbilitiesValue count: 4",
    "ReportID: 1", "ReportID: 2", "ReportID: 2", "ReportID: 2", ""]

NEEDS_DEVICE = "needs a device: --vid/--pid[/--usage-page/--usage] or --path"


class Result:
    def __init__(self, code, out, err):
        self.code = code
        self.raw = out
        self.out = lines(out)
        self.err = lines(err)


def lines(data):
    text = data.decode("utf-8", "replace").replace("\r\n", "\n")
    return text.split("\n")[:-1] if text else []


def windows_path(unix_path):
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


class Tool:
    def __init__(self, run_sh, prefix, arch, exe):
        self.wine = ["bash", run_sh, prefix, arch]
        self.exe = exe
        self.command = self.wine + [exe]

    def start(self, args):
        return subprocess.Popen(self.command + list(args), stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def __call__(self, *args):
        process = self.start(args)
        out, err = process.communicate(timeout=CALL_BOUND_S)
        return Result(process.returncode, out, err)


class Checks:
    def __init__(self, tool):
        self.tool = tool
        self.failures = 0
        self.cases = 0

    def expect(self, name, got, want):
        self.cases += 1
        if got == want:
            return True
        self.failures += 1
        print("FAIL %s\n  want: %r\n  got:  %r" % (name, want, got))
        return False

    def run(self, args, code=0, out=(), err=()):
        """Runs the tool; its exit code and whole output must be as given."""
        result = self.tool(*args)
        self.expect(" ".join(args), (result.code, result.out, result.err), (code, list(out), list(err)))
        return result


def check_list(c):
    # Unfiltered: the set's devices, and whichever of Wine's own (VID 845E) are up.
    result = c.tool("list")
    ours = [line for line in result.out if " 845e:" not in line]
    c.expect("list", (result.code, ours, result.err), (0, [LISTED[k] for k in LISTED_ORDER], []))
    c.run(["list", "--vid", "0x7a01"], out=[LISTED[k] for k in LISTED_ORDER])
    filters = [
        (["--vid", "31233", "--pid", "0x0006"], [6, "6b"]),
        (["--usage-page", "0xff42", "--usage", "15"], [6, "6b"]),
        (["--vid", "0x7a01", "--usage-page", "0xff00", "--usage", "1", "--pid", "7"], [7]),
        (["--path", path(2).upper()], [2]),
        (["--path", path(6, "0001"), "--pid", "6"], ["6b"]),
    ]
    for args, keys in filters:
        c.run(["list"] + args, out=[LISTED[k] for k in keys])
    for args, looked in [
        (["--usage-page", "0xff42", "--usage", "1"], "--usage-page 0xff42 --usage 0x0001"),
        (["--vid", "0x7a01", "--pid", "8"], "--vid 0x7a01 --pid 0x0008"),  # listed, cannot be opened
        (["--path", path(1) + "x"], "--path " + path(1) + "x"),
    ]:
        c.run(["list"] + args, code=3, err=["zhid: no HID interface matched " + looked])
    c.run(["list", "--detail"] + NUMBERED, out=[LISTED[1]] + NUMBERED_BLOCK)


def check_json(c):
    result = c.tool("list", "--json", "--vid", "0x7a01")
    c.expect("list --json: exit and standard error", (result.code, result.err), (0, []))
    try:
        parsed = json.loads(result.raw.decode("utf-8"))
    except ValueError as error:
        parsed = "not JSON: %s" % error
    c.expect("list --json: the records", parsed, JSON_LISTED)
    result = c.tool("list", "--json", "--vid", "0x7a01", "--pid", "0x99")
    c.expect("list --json, nothing matched", (result.code, json.loads(result.raw.decode("utf-8")), result.err),
             (3, [], ["zhid: no HID interface matched --vid 0x7a01 --pid 0x0099"]))


def check_transfers(c):
    # Feature reports with an explicit ID, in each output format and by path.
    c.run(["feature", "set", "2", "0xde,0xad", "0xbe", "239", "1,2 3"] + NUMBERED)
    c.run(["feature", "get", "2"] + NUMBERED, out=["02 de ad be ef 01 02 03"])
    c.run(["feature", "get", "2", "--format", "dec", "--path", path(1).upper()], out=["2 222 173 190 239 1 2 3"])
    raw = c.tool("feature", "get", "2", "--format=raw", *NUMBERED)
    c.expect("feature get --format raw", (raw.code, raw.raw), (0, bytes([2, 0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3])))
    c.run(["feature", "set", "1", "9", "8"] + NUMBERED)  # report 1 of 3 bytes: the rest zeros
    c.run(["feature", "get", "1"] + NUMBERED, out=["01 09 08 00"])  # that report's length, not the longest
    c.run(["feature", "set", "0"] + [str(i) for i in range(1, 9)] + UNNUMBERED)
    c.run(["feature", "get", "0"] + UNNUMBERED, out=["00 01 02 03 04 05 06 07 08"])
    # The first of the twins in list order: 17 bytes.
    c.run(["feature", "get", "0", "--usage-page", "0xff42", "--usage", "0xf"], out=[" ".join(["00"] * 17)])
    # Output reports by the control call and by write; each becomes the input report
    # of its ID.
    c.run(["output", "2", "1", "2", "3"] + NUMBERED)
    c.run(["input", "2"] + NUMBERED, out=["02 01 02 03 00 00 00 00"])
    c.run(["write", "2", "4,5,6"] + NUMBERED)
    c.run(["input", "2", "--format", "dec"] + NUMBERED, out=["2 4 5 6 0 0 0 0"])
    c.run(["write", "0", "0xff"] + UNNUMBERED)
    c.run(["input", "0"] + UNNUMBERED, out=["00 ff 00 00 00 00 00 00 00"])


def read_while_writing(c, read_args, written):
    """The reader sees only reports that arrive while it is open, so the report is
    written until the reader has had its count."""
    reader = c.tool.start(["read", "--timeout", "10000"] + read_args)
    deadline = time.monotonic() + CALL_BOUND_S
    while reader.poll() is None and time.monotonic() < deadline:
        c.tool("write", *written)
        time.sleep(0.1)
    out, err = reader.communicate(timeout=CALL_BOUND_S)
    return Result(reader.returncode, out, err)


def check_read(c):
    result = read_while_writing(c, ["--count", "2"] + UNNUMBERED, ["0", "0x11", "0x22"] + UNNUMBERED)
    c.expect("read --count 2", (result.code, result.out, result.err), (0, ["00 11 22 00 00 00 00 00 00"] * 2, []))
    result = read_while_writing(c, ["--decode"] + NUMBERED, ["2", "7", "8", "9"] + NUMBERED)
    c.expect("read --decode", (result.code, result.out, result.err),
             (0, ["02 07 08 09 00 00 00 00", "  Vendor-defined 0xff00: 0x0002 = 7 8 9 0 0 0 0"], []))
    # Nothing is written now: each read times out with its own exit code.
    for timeout in ("300", "0"):
        c.run(["read", "--timeout", timeout] + UNNUMBERED, code=4,
              err=["zhid: no input report within %s ms" % timeout])


def check_refusals(c):
    """Each bad request: its message and exit code, and nothing sent."""
    marker = ["0x5a"] * 7
    c.run(["feature", "set", "2"] + marker + NUMBERED)
    c.run(["output", "2"] + marker + NUMBERED)
    usage = [
        (["feature", "set", "2", "1", "zz"] + NUMBERED, "byte 2: bad number 'zz' (decimal, or hex with 0x)"),
        (["feature", "set", "2", "1ff"] + NUMBERED, "byte 1: bad number '1ff' (decimal, or hex with 0x)"),
        (["feature", "set", "2", "1", "0x1ff"] + NUMBERED, "byte 2: 0x1ff is out of range (0 to 255)"),
        (["feature", "set", "0x100", "1"] + NUMBERED, "report ID: 0x100 is out of range (0 to 255)"),
        (["feature", "set", "2", "1"], "feature set " + NEEDS_DEVICE),
        (["feature", "set", "2", "1", "--vid", "zz"], "--vid: bad number 'zz' (decimal, or hex with 0x)"),
        (["feature", "set", "2", "1", "2", "3", "4", "5", "6", "7", "8"] + NUMBERED,
         "feature report 2 holds 7 bytes after its ID, 8 given"),
        (["output", "2", "1", "2", "3", "4", "5", "6", "7", "8"] + NUMBERED,
         "output report 2 holds 7 bytes after its ID, 8 given"),
        (["write", "2", "1", "2", "3", "4", "5", "6", "7", "8"] + NUMBERED,
         "output report 2 holds 8 bytes with its ID, 9 given"),
        # Each report ID is checked against its own report, not the longest of its kind.
        (["feature", "set", "1", "1", "2", "3", "4"] + NUMBERED, "feature report 1 holds 3 bytes after its ID, 4 given"),
        (["feature", "set", "9", "1"] + NUMBERED, "the device has no feature report 9 (its feature reports: 1, 2)"),
        (["feature", "get", "9"] + NUMBERED, "the device has no feature report 9 (its feature reports: 1, 2)"),
        (["output", "9", "1"] + NUMBERED, "the device has no output report 9 (its output reports: 2)"),
        (["input", "9"] + NUMBERED, "the device has no input report 9 (its input reports: 2)"),
        (["write", "9", "1"] + NUMBERED, "the device has no output report 9 (its output reports: 2)"),
        (["feature", "set", "1", "1"] + UNNUMBERED,
         "the device has no feature report 1 (its feature reports have no ID: use 0)"),
        (["write", "1", "1"] + UNNUMBERED, "the device has no output report 1 (its output reports have no ID: use 0)"),
        (["output", "2", "zz"] + NUMBERED, "byte 1: bad number 'zz' (decimal, or hex with 0x)"),
        (["write", "2", "-1"] + NUMBERED, "unknown option '-1' (zhid --help lists them)"),
        (["output", "0", "1"] + NO_OUTPUT, "the device has no output reports"),
        (["feature", "set", "2", "1", "--json"] + NUMBERED, "--json is not an option of feature set"),
    ]
    for args, message in usage:
        c.run(args, code=2, err=["zhid: " + message])
    c.run(["feature", "set", "2", "1", "--vid", "0x7a01", "--pid", "0x99"], code=3,
          err=["zhid: no HID interface matched --vid 0x7a01 --pid 0x0099"])
    c.run(["write", "2", "1", "--path", path(0x99)], code=3, err=["zhid: no HID interface matched --path " + path(0x99)])
    # Reports longer than the library stages: its own refusal, and its code.
    c.run(["output", "0", "1", "--vid", "0x7a01", "--pid", "0xa"], code=1,
          err=["zhid: sending output report 0 failed: error 0x20000003: "
               "A length does not fit the report or the staging buffer."])
    c.run(["feature", "get", "2"] + NUMBERED, out=["02" + " 5a" * 7])
    c.run(["input", "2"] + NUMBERED, out=["02" + " 5a" * 7])
    c.run(["feature", "get", "1"] + NUMBERED, out=["01 09 08 00"])
    c.run(["input", "0"] + UNNUMBERED, out=["00 11 22 00 00 00 00 00 00"])  # check_read's last write


VENDOR = "  Vendor-defined 0xff00: "


def check_decode(c):
    """Each field of a report by name and value after the report, from the fields the
    library lists: values of one, two and four bytes, and buttons."""
    c.run(["feature", "set", "2", "0xde,0xad,0xbe,0xef,1,2,3"] + NUMBERED)
    c.run(["feature", "get", "2", "--decode"] + NUMBERED,
          out=["02 de ad be ef 01 02 03", VENDOR + "0x0010 = 222", VENDOR + "0x0011 = 48813",
               VENDOR + "0x0012 = 239 1 2 3"])
    c.run(["feature", "get", "2", "--decode", "--format", "dec"] + NUMBERED,
          out=["2 222 173 190 239 1 2 3", VENDOR + "0x0010 = 222", VENDOR + "0x0011 = 48813",
               VENDOR + "0x0012 = 239 1 2 3"])
    c.run(["output", "2", "1", "2", "3"] + NUMBERED)
    c.run(["input", "2", "--decode"] + NUMBERED, out=["02 01 02 03 00 00 00 00", VENDOR + "0x0002 = 1 2 3 0 0 0 0"])
    buttons = ["--vid", "0x7a01", "--pid", "0xb"]
    for sent, on in [("0x05,0x80", "Button 1 (Primary), Button 3 (Tertiary), Button 16"), ("0,0", "none")]:
        c.run(["feature", "set", "0x1b", sent] + buttons)
        bytes_sent = " ".join("%02x" % int(b, 0) for b in sent.split(","))
        c.run(["feature", "get", "0x1b", "--decode"] + buttons, out=["1b " + bytes_sent, "  Buttons: " + on])


# The numbered device's descriptor as zhid.dll rebuilds it (devices.txt, A): the globals
# first, input and output of ID 2, then the feature reports by ID, each field with the
# globals that changed.
REBUILT_GLOBALS = [
    "06 00 ff        Usage Page (Vendor-defined 0xff00)",
    "09 01           Usage (0x0001)",
    "a1 01           Collection (Application)",
    "15 00             Logical Minimum (0)",
    "26 ff 00          Logical Maximum (255)",
]
NUMBERED_ITEMS = REBUILT_GLOBALS + [
    "85 02             Report ID (2)",
    "75 08             Report Size (8)",
    "95 07             Report Count (7)",
    "09 02             Usage (0x0002)",
    "81 02             Input (Data, Variable, Absolute)",
    "09 03             Usage (0x0003)",
    "91 02             Output (Data, Variable, Absolute)",
    "85 01             Report ID (1)",
    "95 03             Report Count (3)",
    "09 20             Usage (0x0020)",
    "b1 02             Feature (Data, Variable, Absolute)",
    "85 02             Report ID (2)",
    "95 01             Report Count (1)",
    "09 10             Usage (0x0010)",
    "b1 02             Feature (Data, Variable, Absolute)",
    "27 ff ff 00 00    Logical Maximum (65535)",
    "75 10             Report Size (16)",
    "09 11             Usage (0x0011)",
    "b1 02             Feature (Data, Variable, Absolute)",
    "26 ff 00          Logical Maximum (255)",
    "75 08             Report Size (8)",
    "95 04             Report Count (4)",
    "09 12             Usage (0x0012)",
    "b1 02             Feature (Data, Variable, Absolute)",
    "c0              End Collection",
]


def check_descriptor(c):
    c.run(["descriptor"] + NUMBERED, out=NUMBERED_ITEMS)
    c.run(["descriptor", "--items", "--path", path(1)], out=NUMBERED_ITEMS)
    # The buttons device (K): a feature report of sixteen buttons.
    c.run(["descriptor", "--hex", "--vid", "0x7a01", "--pid", "0xb"],
          out=["06 00 ff 09 01 a1 01 15 00 26 ff 00 85 1c 75 08",
               "95 04 09 02 81 02 05 09 25 01 85 1b 75 01 95 10",
               "19 01 29 10 b1 02 c0"])
    c.run(["descriptor", "--vid", "0x7a01", "--pid", "0x99"], code=3,
          err=["zhid: no HID interface matched --vid 0x7a01 --pid 0x0099"])


def check_verbose(c):
    c.run(["feature", "get", "2"] + NUMBERED, out=["02" + " 5a" * 7])
    c.run(["--verbose", "feature", "get", "2"] + NUMBERED, out=["02" + " 5a" * 7],
          err=["+USBDevice", "~USBDevice"])
    c.run(["feature", "get", "9", "--verbose"] + NUMBERED, code=2,
          err=["+USBDevice", "~USBDevice", "zhid: the device has no feature report 9 (its feature reports: 1, 2)"])


def check_help_and_version(c):
    first_lines = {
        (): "zhid: list HID devices and exchange reports with them, through zhid.dll.",
        ("list",): "usage: zhid list [--vid N] [--pid N] [--usage-page N] [--usage N] [--path PATH]",
        ("feature",): "usage: zhid feature get ID DEVICE [--format hex|dec|raw] [--decode]",
        ("output",): "usage: zhid output ID BYTES... DEVICE",
        ("input",): "usage: zhid input ID DEVICE [--format hex|dec|raw] [--decode]",
        ("write",): "usage: zhid write BYTES... DEVICE",
        ("read",): "usage: zhid read DEVICE [--timeout MS] [--count N | --forever] [--format hex|dec|raw]",
        ("watch",): "usage: zhid watch [--vid N] [--pid N] [--usage-page N] [--usage N] [--path PATH]",
        ("descriptor",): "usage: zhid descriptor DEVICE [--items | --hex]",
    }
    for topic, first in first_lines.items():
        for args in ([*topic, "--help"], ["help", *topic]):
            result = c.tool(*args)
            c.expect(" ".join(args), (result.code, result.out[:1], result.err), (0, [first], []))
    listed = [line for line in c.tool("--help").out if line.startswith("  watch ")]
    c.expect("--help lists watch", listed, ["  watch                    print HID interfaces as they arrive and leave"])
    c.run(["help", "bogus"], code=2, err=["zhid: no help for 'bogus': not a command (zhid --help lists them)"])
    c.run([], code=2, err=["zhid: no command given (zhid --help lists them)"])
    c.run(["--version"], out=["zhid " + c.version, "zhid.dll " + c.version])


# The watch's devices, of identifiers outside the standard set; the report layout is
# that of the removal device (report ID 3, lengths 9 / 9 / 5).
LAYOUT = "descriptor=[06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 85 03 09 02 95 08 81 02 09 03 91 02 " \
         "09 10 95 04 B1 02 C0]"
WATCH_SETS = {
    "tool_watched": 'tool_watched vid=7A01 pid=00E3 version=0E30 manufacturer="zhid tests" '
                    'product="zhid watch tool" serial="ZW-00E3" ' + LAYOUT,
    "tool_excluded": 'tool_excluded vid=7A01 pid=00E4 version=0E40 manufacturer="zhid tests" '
                     'product="zhid watch excluded" ' + LAYOUT,
}
WATCHED = ["--vid", "0x7A01", "--pid", "0x00E3"]
WATCHED_LINE = path(0xE3) + ' 7a01:00e3 ff00:0001 in 9 out 9 feature 5 "zhid watch tool"' + BY + \
    ' serial "ZW-00E3"'
WATCHED_JSON = dict(json_record(0xE3, 0x0E30, 0xFF00, 1, (9, 9, 5), "zhid watch tool", serial="ZW-00E3"))
WATCHING = "zhid: watching"


class Running:
    """A tool started in the background whose lines are read as they come."""

    def __init__(self, tool, args):
        self.name = " ".join(args)
        self.process = tool.start(args)
        self.lines = {"out": queue.Queue(), "err": queue.Queue()}
        self.readers = [threading.Thread(target=self._read, args=(stream, self.lines[key]), daemon=True)
                        for key, stream in (("out", self.process.stdout), ("err", self.process.stderr))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _read(stream, into):
        for line in stream:
            into.put(line.decode("utf-8", "replace").rstrip("\r\n"))
        into.put(None)

    def next_line(self, key, timeout=CALL_BOUND_S):
        """The stream's next line, or None at its end or after timeout seconds."""
        try:
            return self.lines[key].get(timeout=timeout)
        except queue.Empty:
            return None

    def finish(self, taken_out=(), taken_err=()):
        """Waits for the end (killing it after the bound): exit code and whole output."""
        try:
            self.process.wait(timeout=CALL_BOUND_S * 2)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for reader in self.readers:
            reader.join(CALL_BOUND_S)
        rest = {key: [] for key in self.lines}
        for key, lines_read in self.lines.items():
            while not lines_read.empty():
                line = lines_read.get_nowait()
                if line is not None:
                    rest[key].append(line)
        return self.process.returncode, list(taken_out) + rest["out"], list(taken_err) + rest["err"]


class Devices:
    """The watch's own devices, installed into and removed from the running prefix."""

    def __init__(self, tool, vhid_exe, inf, workdir):
        self.vhid = tool.wine + [vhid_exe]
        self.inf = inf
        self.files = {}
        for tag, line in WATCH_SETS.items():
            self.files[tag] = os.path.join(workdir, tag + ".txt")
            with open(self.files[tag], "w") as set_file:
                set_file.write(line + "\n")

    def _vhid(self, *args):
        try:
            return subprocess.run(self.vhid + list(args), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=CALL_BOUND_S * 2)
        except subprocess.TimeoutExpired as expired:
            return subprocess.CompletedProcess(expired.cmd, -1, expired.output or b"timed out")

    def install(self, tag):
        done = self._vhid("install", self.files[tag], "--inf", self.inf, "--timeout", str(CALL_BOUND_S))
        return done.returncode == 0 or "vhid install %s: %s" % (tag, done.stdout.decode("utf-8", "replace"))

    def remove(self, tag):
        done = self._vhid("remove", tag, "--timeout", str(CALL_BOUND_S))
        return done.returncode == 0 or "vhid remove %s: %s" % (tag, done.stdout.decode("utf-8", "replace"))

    def remove_all(self):
        for tag in WATCH_SETS:
            self._vhid("remove", tag, "--timeout", str(CALL_BOUND_S))  # absent is fine


def parsed_json(lines):
    try:
        return [json.loads(line) for line in lines]
    except ValueError as error:
        return "not JSON lines: %s: %r" % (error, lines)


def check_watch(c, vhid_exe, inf):
    """Watches running while a device of their own arrives and leaves: the lines of a
    matching watch, as text and as JSON lines, and nothing for a filter that excludes it.
    Each watch says on standard error when it is established; only then is a device
    installed. Every wait is bounded: a missed event fails within --timeout."""
    with tempfile.TemporaryDirectory(prefix="watch-", dir=os.getcwd()) as workdir:
        devices = Devices(c.tool, vhid_exe, inf, workdir)
        devices.remove_all()  # left over from an interrupted run
        watches = {
            "text": Running(c.tool, ["watch"] + WATCHED + ["--count", "2", "--timeout", "20000"]),
            "json": Running(c.tool, ["watch", "--json", "--vid", "31233", "--pid", "227", "--count=2",
                                     "--timeout=20000"]),
            "excluding": Running(c.tool, ["watch"] + WATCHED + ["--usage", "2", "--count", "1",
                                                               "--timeout", "10000"]),
        }
        for name, watch in watches.items():
            c.expect("watch %s: established" % name, watch.next_line("err"), WATCHING)
        c.expect("install the excluded device", devices.install("tool_excluded"), True)
        c.expect("install the watched device", devices.install("tool_watched"), True)
        arrivals = {name: watches[name].next_line("out") for name in ("text", "json")}
        # Present first: the watched device, now there, and a device of the standard set
        # on a watch that ends by its timeout alone (exit 0).
        c.run(["watch", "--present", "--count", "1"] + WATCHED, out=["arrival " + WATCHED_LINE], err=[WATCHING])
        c.run(["watch", "--present", "--vid", "0x7a01", "--pid", "2", "--timeout", "3000"],
              out=["arrival " + LISTED[2]], err=[WATCHING])
        c.expect("remove the watched device", devices.remove("tool_watched"), True)
        text = watches["text"].finish([arrivals["text"]], [WATCHING])
        c.expect("watch: arrival and removal", text,
                 (0, ["arrival " + WATCHED_LINE, "removal " + path(0xE3)], [WATCHING]))
        code, out, err = watches["json"].finish([arrivals["json"]], [WATCHING])
        c.expect("watch --json: lines that parse", (code, parsed_json(out), err),
                 (0, [dict(event="arrival", **WATCHED_JSON), {"event": "removal", "path": path(0xE3)}],
                  [WATCHING]))
        c.expect("watch --json: the arrival's fields in list --json's order", list(parsed_json(out[:1])[0])[:3],
                 ["event", "path", "vendorId"])
        c.expect("watch, a filter that excludes the device", watches["excluding"].finish([], [WATCHING]),
                 (4, [], [WATCHING, "zhid: 0 of 1 events within 10000 ms"]))
        devices.remove_all()


def check_ctrl_c(c, helper):
    """read --forever and watch end cleanly on Ctrl+C: the device is closed (the library's
    ~USBDevice), the watch ended, and the exit code is 0. Console events need a console,
    which Wine gives a program on a terminal; script(1) provides one."""
    try:
        terminal = subprocess.run(["script", "-qec", "true", "/dev/null"], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=CALL_BOUND_S)
    except OSError:
        terminal = None
    if terminal is None or terminal.returncode != 0:
        print("SKIP read --forever, then Ctrl+C: script(1) cannot open a terminal here")
        return
    for args, want in [(["read", "--forever", "--verbose"] + UNNUMBERED, ["+USBDevice", "~USBDevice", "exit 0"]),
                       (["watch"] + WATCHED, [WATCHING, "exit 0"])]:
        with tempfile.TemporaryDirectory(prefix="ctrl-c-", dir=os.getcwd()) as workdir:
            result_file = os.path.join(workdir, "result.txt")
            tool_line = subprocess.list2cmdline([windows_path(c.tool.exe)] + args)
            command = shlex.join(c.tool.wine + [helper, windows_path(result_file), tool_line])
            subprocess.run(["script", "-qec", command, "/dev/null"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=CALL_BOUND_S * 2)
            try:
                with open(result_file, "rb") as result:
                    got = lines(result.read())
            except OSError as error:
                got = str(error)
        c.expect("%s, then Ctrl+C" % args[0], got, want)


def main():
    if len(sys.argv) != 9:
        sys.exit(__doc__)
    checks = Checks(Tool(*sys.argv[1:5]))
    checks.version = sys.argv[6]
    for check in (check_list, check_json, check_transfers, check_read, check_refusals, check_verbose,
                  check_decode, check_descriptor, check_help_and_version):
        check(checks)
    check_watch(checks, sys.argv[7], sys.argv[8])
    check_ctrl_c(checks, sys.argv[5])
    print("%d of %d checks failed" % (checks.failures, checks.cases))
    sys.exit(1 if checks.failures else 0)


if __name__ == "__main__":
    main()
