#include "help.hpp"

#include "failure.hpp"

#include <map>

namespace zhidtool {
namespace {

const char* const toolHelp = R"(zhid: list HID devices and exchange reports with them, through zhid.dll.

usage: zhid COMMAND [ARGUMENTS] [OPTIONS]
       zhid --help | zhid COMMAND --help | zhid help COMMAND
       zhid --version

commands:
  list                     one line per HID interface (or --json, or --detail)
  feature get ID           get feature report ID and print it
  feature set ID BYTES...  send feature report ID with these bytes
  output ID BYTES...       send output report ID with these bytes (control transfer)
  input ID                 get input report ID and print it (control transfer)
  write BYTES...           write one report to the interrupt pipe, its report ID first
  read                     read input reports from the interrupt pipe
  watch                    print HID interfaces as they arrive and leave
  descriptor               print the report descriptor, one decoded item a line
                           (or --hex)

choosing the device (every command but list and watch needs one; those take them as
filters):
  --vid N                  vendor ID
  --pid N                  product ID
  --usage-page N           top-level usage page
  --usage N                top-level usage
  --path PATH              interface path, as list prints it (ASCII case ignored)
  Every given criterion must match; the first matching interface in list order is used.

options:
  --format hex|dec|raw     how received bytes are printed (default hex; raw writes
                           the bytes themselves)
  --decode                 read, input, feature get: after each report, each of its
                           fields by usage name and value
  --verbose                show the library's own lines on standard error
  --help, -h               this text, or a command's with the command
  --version                the tool's version and that of the zhid.dll it loaded

numbers are decimal (16) or hex with 0x (0x10): a report ID or a byte 0 to 255, the
values of --vid, --pid, --usage-page and --usage 0 to 65535. BYTES are one or more
arguments, each holding numbers separated by commas or blanks: 1 2 3, 1,2,3, "1, 2".
A report ID is 0 on devices without report IDs. Received reports are printed whole,
report ID first, as long as that report of the device is. Nothing is sent when an
argument is wrong, nor for a report ID the device does not have or more bytes than
that report holds.

exit codes:
  0  done
  1  the device could not be opened, or a transfer failed (the platform's error
     code and text are printed)
  2  usage: a bad argument, or a request the device cannot take (a report ID it
     does not have, more bytes than the report holds)
  3  no device matched the selection
  4  read: no input report arrived within --timeout; watch: fewer events than
     --count within --timeout

examples:
  zhid list                                  find the device: its VID:PID, usages, path
  zhid list --vid 0x7a01 --json
  zhid feature set 2 0xde 0xad 0xbe 0xef --vid 0x7a01 --pid 1
  zhid feature get 2 --vid 0x7a01 --pid 1
  zhid read --timeout 1000 --count 5 --vid 0x7a01 --pid 1
  zhid descriptor --vid 0x7a01 --pid 1
)";

const char* const listHelp = R"(usage: zhid list [--vid N] [--pid N] [--usage-page N] [--usage N] [--path PATH]
                 [--json | --detail]

Lists the present HID interfaces that match the filters, one line each:
  PATH VID:PID USAGEPAGE:USAGE in I out O feature F "PRODUCT" manufacturer "M" serial "S"
with identifiers in hex and the input, output and feature report lengths in bytes as
the platform gives them (the report ID byte included). The strings appear where the
device has them.

  --json     a JSON array of objects: path, vendorId, productId, version, usagePage,
             usage, inputReportLength, outputReportLength, featureReportLength
             (numbers), product, manufacturer, serialNumber (strings, or null)
  --detail   each line followed by the library's detail block of the interface

Exits with 3 when nothing matched.
)";

const char* const featureHelp = R"(usage: zhid feature get ID DEVICE [--format hex|dec|raw] [--decode]
       zhid feature set ID BYTES... DEVICE

get: fetches feature report ID and prints it whole, report ID first, as long as that
     report is. --decode then prints each of its fields by usage name and value.
set: sends feature report ID with BYTES after the ID, filled up with zeros to the
     report's length. A report ID the device does not have, or more bytes than the
     report holds after its ID, are refused and nothing is sent.

DEVICE is --vid N [--pid N] [--usage-page N] [--usage N], or --path PATH.
Example: zhid feature set 2 1,2,3 --vid 0x7a01 --pid 1
)";

const char* const outputHelp = R"(usage: zhid output ID BYTES... DEVICE

Sends output report ID through the control pipe (the HID service's set-output-report
call), BYTES after the ID, filled up with zeros to the output report length. A report
ID the device does not have, or more bytes than the report holds after its ID, are
refused and nothing is sent.

DEVICE is --vid N [--pid N] [--usage-page N] [--usage N], or --path PATH.
)";

const char* const inputHelp = R"(usage: zhid input ID DEVICE [--format hex|dec|raw] [--decode]

Fetches input report ID through the control pipe (the HID service's get-input-report
call) and prints it whole, report ID first, as long as that report is. --decode then
prints each of its fields by usage name and value.

DEVICE is --vid N [--pid N] [--usage-page N] [--usage N], or --path PATH.
)";

const char* const writeHelp = R"(usage: zhid write BYTES... DEVICE

Writes one report to the device's interrupt pipe: BYTES as given, the first of them
the report ID (0 on devices without report IDs), filled up with zeros to the output
report length. A report ID the device has no output report of, or more bytes than
that report holds with its ID, are refused and nothing is sent.

DEVICE is --vid N [--pid N] [--usage-page N] [--usage N], or --path PATH.
)";

const char* const watchHelp = R"(usage: zhid watch [--vid N] [--pid N] [--usage-page N] [--usage N] [--path PATH]
                  [--present] [--count N] [--timeout MS] [--json]

Prints the HID interfaces that match the filters as they arrive and leave, one line
each:
  arrival PATH VID:PID USAGEPAGE:USAGE in I out O feature F "PRODUCT" ...
  removal PATH
an arrival as list prints the interface, a removal only for an interface whose arrival
was printed. Once the watch is established, "zhid: watching" goes to standard error:
every interface that arrives after it is reported.

  --present      first report the interfaces already there, as arrivals
  --count N      end after N events
  --timeout MS   end after MS milliseconds
  --json         one JSON object a line: {"event": "arrival", and the fields of
                 list --json}, or {"event": "removal", "path": PATH}

Without --count or --timeout it watches until Ctrl+C, which stops cleanly (exit 0).
Ending by --timeout is exit 0, or exit 4 when --count was given and fewer events came.
)";

const char* const readHelp = R"(usage: zhid read DEVICE [--timeout MS] [--count N | --forever] [--format hex|dec|raw]
                 [--decode]

Reads input reports from the device's interrupt pipe and prints each whole, report ID
first, as long as that report is, one line each. Only reports that arrive after the
device is opened are seen.

  --timeout MS   wait at most MS milliseconds for each report; without it, wait as
                 long as it takes
  --count N      read N reports (default 1)
  --forever      read until Ctrl+C, which stops cleanly (exit 0)
  --decode       after each report, each of its fields by usage name and value

A report that does not arrive in time ends the command with exit code 4, after the
reports already read.

DEVICE is --vid N [--pid N] [--usage-page N] [--usage N], or --path PATH.
)";

const char* const descriptorHelp = R"(usage: zhid descriptor DEVICE [--items | --hex]

Prints the device's report descriptor, as zhid.dll rebuilds it from what the HID
service tells (Windows does not hand out the device's own bytes: the rebuilt one
describes the same reports and fields, item for item not always the same).

  --items   one item a line, the default: its bytes in hex, then the item indented
            by the collections around it, with usage page and usage names:
              05 01           Usage Page (Generic Desktop Controls)
              09 02           Usage (Mouse)
              a1 01           Collection (Application)
              09 01             Usage (Pointer)
  --hex     the bytes in hex, 16 a line

Usage page, usage and vendor names come from usb.ids (see NOTICE-usb.ids.txt).

DEVICE is --vid N [--pid N] [--usage-page N] [--usage N], or --path PATH.
)";

const char* const decodeNote = R"(
--decode prints each field of a report on a line of its own after the report:
  Generic Desktop Controls: Direction-X = -3      a value, signed where its logical
                                                  minimum is negative
  Vendor-defined 0xff00: 0x0012 = 239 1 2 3       the values of a field of one usage
  Keyboard: Shift Left, A                         the buttons that are on, or none
Padding is left out; a value outside its logical range is "null" where the field has
a null state.
)";

}  // namespace

const std::string& helpText(const std::string& topic) {
  static const std::map<std::string, std::string> texts = {
      {"", toolHelp},
      {"list", listHelp},
      {"feature", featureHelp + std::string(decodeNote)},
      {"output", outputHelp},
      {"input", inputHelp + std::string(decodeNote)},
      {"write", writeHelp},
      {"read", readHelp + std::string(decodeNote)},
      {"watch", watchHelp},
      {"descriptor", descriptorHelp},
  };
  const auto found = texts.find(topic);
  if (found == texts.end()) throw usageError("no help for '" + topic + "': not a command (zhid --help lists them)");
  return found->second;
}

}  // namespace zhidtool
