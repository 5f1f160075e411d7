// The command line: what each argument vector means, and the exact message of each
// wrong one. Everything here happens before any device is touched.
#include "failure.hpp"
#include "numbers.hpp"
#include "options.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zhidtool {
namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

std::string usageMessage(const Args& args) {
  try {
    parseCommandLine(args);
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), Exit::usage);
    return failure.what();
  }
  return "(accepted)";
}

// ---- accepted command lines ----

TEST(CommandLine, DeviceCommandsTakeTheirIdBytesAndSelection) {
  Request r = parseCommandLine({"feature", "set", "2", "0xde,0xAD", "1 2", "255", "--vid", "0x7A01", "--pid=1"});
  EXPECT_EQ(r.command, Command::featureSet);
  EXPECT_EQ(r.reportId, 2);
  EXPECT_EQ(r.bytes, (Bytes{0xDE, 0xAD, 1, 2, 255}));
  EXPECT_EQ(r.select.vendorId, 0x7A01);
  EXPECT_EQ(r.select.productId, 1);
  EXPECT_FALSE(r.select.usage);
  EXPECT_EQ(describe(r.select), "--vid 0x7a01 --pid 0x0001");

  r = parseCommandLine({"--usage-page", "65280", "--usage", "0x1", "output", "0", "--path", "\\\\?\\HID#X"});
  EXPECT_EQ(r.command, Command::output);
  EXPECT_EQ(r.reportId, 0);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_EQ(describe(r.select), "--usage-page 0xff00 --usage 0x0001 --path \\\\?\\HID#X");

  r = parseCommandLine({"write", "0", "1,,2,", "--pid", "3"});
  EXPECT_EQ(r.command, Command::write);
  EXPECT_EQ(r.bytes, (Bytes{0, 1, 2}));

  r = parseCommandLine({"feature", "get", "0x02", "--vid", "1", "--format", "dec", "--verbose"});
  EXPECT_EQ(r.command, Command::featureGet);
  EXPECT_EQ(r.reportId, 2);
  EXPECT_EQ(r.format, Format::dec);
  EXPECT_TRUE(r.verbose);

  r = parseCommandLine({"input", "3", "--vid", "1"});
  EXPECT_EQ(r.command, Command::input);
  EXPECT_EQ(r.format, Format::hex);
  EXPECT_FALSE(r.decode);
}

TEST(CommandLine, DescriptorFormsAndDecoding) {
  Request r = parseCommandLine({"descriptor", "--vid", "0x7a10", "--pid", "1"});
  EXPECT_EQ(r.command, Command::descriptor);
  EXPECT_EQ(r.descriptorForm, DescriptorForm::items);  // the default
  EXPECT_EQ(describe(r.select), "--vid 0x7a10 --pid 0x0001");
  EXPECT_EQ(parseCommandLine({"descriptor", "--items", "--path", "p"}).descriptorForm, DescriptorForm::items);
  EXPECT_EQ(parseCommandLine({"descriptor", "--hex", "--path", "p"}).descriptorForm, DescriptorForm::hex);
  for (const Args& args : {Args{"read", "--decode", "--vid", "1"}, Args{"input", "2", "--decode", "--vid", "1"},
                           Args{"feature", "get", "2", "--vid", "1", "--decode", "--format", "dec"}}) {
    r = parseCommandLine(args);
    EXPECT_TRUE(r.decode) << args[0];
  }
}

TEST(CommandLine, ReadTakesTimeoutCountOrForever) {
  Request r = parseCommandLine({"read", "--vid", "1"});
  EXPECT_EQ(r.command, Command::read);
  EXPECT_FALSE(r.timeoutMs);
  EXPECT_EQ(r.count, 1u);
  EXPECT_FALSE(r.forever);

  r = parseCommandLine({"read", "--vid", "1", "--timeout", "0", "--count", "0x10", "--format=raw"});
  EXPECT_EQ(r.timeoutMs, 0u);
  EXPECT_EQ(r.count, 16u);
  EXPECT_EQ(r.format, Format::raw);

  r = parseCommandLine({"read", "--vid", "1", "--forever", "--timeout", "2147483647"});
  EXPECT_TRUE(r.forever);
  EXPECT_EQ(r.timeoutMs, 2147483647u);
}

TEST(CommandLine, WatchTakesFiltersPresentCountAndTimeout) {
  Request r = parseCommandLine({"watch"});
  EXPECT_EQ(r.command, Command::watch);
  EXPECT_TRUE(r.select.empty());
  EXPECT_FALSE(r.events);  // until Ctrl+C
  EXPECT_FALSE(r.timeoutMs);
  EXPECT_FALSE(r.present);
  EXPECT_FALSE(r.json);

  r = parseCommandLine({"watch", "--vid", "0x7A01", "--pid", "0x00E3", "--count", "2", "--timeout", "20000"});
  EXPECT_EQ(describe(r.select), "--vid 0x7a01 --pid 0x00e3");
  EXPECT_EQ(r.events, 2u);
  EXPECT_EQ(r.timeoutMs, 20000u);

  r = parseCommandLine({"watch", "--present", "--json", "--usage-page", "0xff00", "--usage", "1", "--path", "p"});
  EXPECT_TRUE(r.present);
  EXPECT_TRUE(r.json);
  EXPECT_EQ(describe(r.select), "--usage-page 0xff00 --usage 0x0001 --path p");
  EXPECT_FALSE(r.events);

  EXPECT_FALSE(parseCommandLine({"read", "--vid", "1", "--count", "3"}).events);  // a watch's limit only
  EXPECT_EQ(parseCommandLine({"watch", "--help"}).helpTopic, "watch");
}

TEST(CommandLine, ListFiltersAreOptional) {
  Request r = parseCommandLine({"list"});
  EXPECT_EQ(r.command, Command::list);
  EXPECT_TRUE(r.select.empty());
  EXPECT_EQ(describe(r.select), "");
  r = parseCommandLine({"list", "--json", "--usage", "6"});
  EXPECT_TRUE(r.json);
  EXPECT_EQ(r.select.usage, 6);
  EXPECT_TRUE(parseCommandLine({"list", "--detail"}).detail);
}

TEST(CommandLine, HelpAndVersionWinOverTheRest) {
  struct Case {
    Args args;
    Command command;
    std::string topic;
  };
  const Case cases[] = {
      {{"--help"}, Command::help, ""},
      {{"-h"}, Command::help, ""},
      {{"help"}, Command::help, ""},
      {{"help", "read"}, Command::help, "read"},
      {{"read", "--help"}, Command::help, "read"},
      {{"feature", "set", "1", "zz", "--help"}, Command::help, "feature"},
      {{"--help", "help", "list"}, Command::help, "list"},
      {{"--version"}, Command::version, ""},
      {{"list", "--version"}, Command::version, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream name;
    for (const std::string& a : c.args) name << a << ' ';
    SCOPED_TRACE(name.str());
    const Request r = parseCommandLine(c.args);
    EXPECT_EQ(r.command, c.command);
    EXPECT_EQ(r.helpTopic, c.topic);
  }
}

// ---- refused command lines, with their messages ----

TEST(CommandLine, EveryWrongArgumentHasItsMessage) {
  struct Case {
    Args args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "no command given (zhid --help lists them)"},
      {{"lsit"}, "unknown command 'lsit' (zhid --help lists them)"},
      {{"feature"}, "feature needs 'get' or 'set'"},
      {{"feature", "put", "1"}, "feature needs 'get' or 'set', not 'put'"},
      {{"list", "--bogus"}, "unknown option '--bogus' (zhid --help lists them)"},
      {{"list", "-x"}, "unknown option '-x' (zhid --help lists them)"},
      {{"list", "--vid"}, "--vid needs a value"},
      {{"list", "--json=1"}, "--json takes no value"},
      {{"list", "--vid", "1", "--vid", "2"}, "--vid is given twice"},
      {{"list", "--vid", "zz"}, "--vid: bad number 'zz' (decimal, or hex with 0x)"},
      {{"list", "--vid", "0x"}, "--vid: bad number '0x' (decimal, or hex with 0x)"},
      {{"list", "--vid", "-1"}, "--vid: bad number '-1' (decimal, or hex with 0x)"},
      {{"list", "--pid", "0x10000"}, "--pid: 0x10000 is out of range (0 to 65535)"},
      {{"list", "--usage", "99999999999999999999"}, "--usage: 99999999999999999999 is out of range (0 to 65535)"},
      {{"list", "--path", ""}, "--path: the path is empty"},
      {{"list", "--timeout", "5"}, "--timeout is not an option of list"},
      {{"list", "--format", "hex"}, "--format is not an option of list"},
      {{"list", "--json", "--detail"}, "--detail and --json exclude each other"},
      {{"list", "extra"}, "list takes no further argument, not 'extra'"},
      {{"feature", "get", "--vid", "1"}, "feature get needs a report ID"},
      {{"feature", "get", "1"}, "feature get needs a device: --vid/--pid[/--usage-page/--usage] or --path"},
      {{"feature", "get", "1", "2", "--vid", "1"}, "feature get takes no further argument, not '2'"},
      {{"feature", "get", "256", "--vid", "1"}, "report ID: 256 is out of range (0 to 255)"},
      {{"feature", "set", "2", "1", "zz", "--vid", "1"}, "byte 2: bad number 'zz' (decimal, or hex with 0x)"},
      {{"feature", "set", "2", "1,2", "1ff", "--vid", "1"}, "byte 3: bad number '1ff' (decimal, or hex with 0x)"},
      {{"feature", "set", "2", "0x1ff", "--vid", "1"}, "byte 1: 0x1ff is out of range (0 to 255)"},
      {{"feature", "set", "2", "1", "256", "--vid", "1"}, "byte 2: 256 is out of range (0 to 255)"},
      {{"feature", "set", "2", "1", "--vid", "1", "--json"}, "--json is not an option of feature set"},
      {{"feature", "set", "2", "1", "--vid", "1", "--format", "dec"}, "--format is not an option of feature set"},
      {{"output", "1", "2", "--detail", "--vid", "1"}, "--detail is not an option of output"},
      {{"write", "--vid", "1"}, "write needs the report's bytes, the report ID first"},
      {{"write", ",", "--vid", "1"}, "write needs the report's bytes, the report ID first"},
      {{"input", "1", "--vid", "1", "--count", "2"}, "--count is not an option of input"},
      {{"input", "1", "--vid", "1", "--format", "bin"}, "--format: 'bin' is not one of hex, dec, raw"},
      {{"read", "--vid", "1", "--count", "0"}, "--count: 0 is out of range (1 to 2147483647)"},
      {{"read", "--vid", "1", "--timeout", "2147483648"}, "--timeout: 2147483648 is out of range (0 to 2147483647)"},
      {{"read", "--vid", "1", "--count", "2", "--forever"}, "--count and --forever exclude each other"},
      {{"read", "5", "--vid", "1"}, "read takes no further argument, not '5'"},
      {{"read"}, "read needs a device: --vid/--pid[/--usage-page/--usage] or --path"},
      {{"read", "--vid", "1", "--present"}, "--present is not an option of read"},
      {{"list", "--present"}, "--present is not an option of list"},
      {{"watch", "--detail"}, "--detail is not an option of watch"},
      {{"watch", "--forever"}, "--forever is not an option of watch"},
      {{"watch", "--format", "dec"}, "--format is not an option of watch"},
      {{"watch", "--count", "0"}, "--count: 0 is out of range (1 to 2147483647)"},
      {{"watch", "--timeout", "-5"}, "--timeout: bad number '-5' (decimal, or hex with 0x)"},
      {{"watch", "--present", "--present"}, "--present is given twice"},
      {{"watch", "--present=1"}, "--present takes no value"},
      {{"watch", "now"}, "watch takes no further argument, not 'now'"},
      {{"watch", "--vid", "0x10000"}, "--vid: 0x10000 is out of range (0 to 65535)"},
      {{"descriptor"}, "descriptor needs a device: --vid/--pid[/--usage-page/--usage] or --path"},
      {{"descriptor", "2", "--vid", "1"}, "descriptor takes no further argument, not '2'"},
      {{"descriptor", "--hex", "--items", "--vid", "1"}, "--hex and --items exclude each other"},
      {{"descriptor", "--decode", "--vid", "1"}, "--decode is not an option of descriptor"},
      {{"descriptor", "--format", "dec", "--vid", "1"}, "--format is not an option of descriptor"},
      {{"feature", "get", "2", "--hex", "--vid", "1"}, "--hex is not an option of feature get"},
      {{"feature", "set", "2", "1", "--decode", "--vid", "1"}, "--decode is not an option of feature set"},
      {{"write", "2", "1", "--decode", "--vid", "1"}, "--decode is not an option of write"},
      {{"list", "--decode"}, "--decode is not an option of list"},
      {{"read", "--decode", "--format", "raw", "--vid", "1"}, "--decode and --format raw exclude each other"},
  };
  for (const Case& c : cases) {
    std::ostringstream name;
    for (const std::string& a : c.args) name << a << ' ';
    SCOPED_TRACE(name.str());
    EXPECT_EQ(usageMessage(c.args), c.message);
  }
}

TEST(Numbers, DecimalAndHexWithinTheirRange) {
  EXPECT_EQ(parseNumber("0", 0, 255, "x"), 0u);
  EXPECT_EQ(parseNumber("010", 0, 255, "x"), 10u);  // decimal, not octal
  EXPECT_EQ(parseNumber("0XfF", 0, 255, "x"), 255u);
  EXPECT_EQ(parseNumber("0x0000000000000000001", 0, 255, "x"), 1u);
  EXPECT_EQ(parseNumber("4294967295", 0, 0xFFFFFFFF, "x"), 0xFFFFFFFFu);
  EXPECT_THROW(parseNumber("4294967296", 0, 0xFFFFFFFF, "x"), Failure);
  EXPECT_THROW(parseNumber("+1", 0, 255, "x"), Failure);
  EXPECT_THROW(parseNumber(" 1", 0, 255, "x"), Failure);
  EXPECT_THROW(parseNumber("", 0, 255, "x"), Failure);
}

TEST(Numbers, ByteListsSplitAtCommasAndBlanks) {
  EXPECT_EQ(parseByteList({}), Bytes{});
  EXPECT_EQ(parseByteList({"1, 2,\t3", "", " 0x04 "}), (Bytes{1, 2, 3, 4}));
}

}  // namespace
}  // namespace zhidtool
