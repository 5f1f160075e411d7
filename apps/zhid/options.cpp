#include "options.hpp"

#include "failure.hpp"
#include "numbers.hpp"

#include <cstdio>
#include <map>

namespace zhidtool {
namespace {

// Commands by name, and what each accepts beyond the global options.
enum Accepts : unsigned {
  selects = 1u << 0,   // --vid --pid --usage-page --usage --path
  detailed = 1u << 1,  // --detail
  json = 1u << 2,      // --json
  formats = 1u << 3,   // --format
  bounded = 1u << 4,   // --timeout --count
  forever = 1u << 5,   // --forever
  present = 1u << 6,   // --present
  decodes = 1u << 7,   // --decode
  forms = 1u << 8,     // --hex --items
};

struct CommandShape {
  const char* name;
  Command command;
  unsigned accepts;
};

const CommandShape commands[] = {
    {"list", Command::list, selects | detailed | json},
    {"feature get", Command::featureGet, selects | formats | decodes},
    {"feature set", Command::featureSet, selects},
    {"output", Command::output, selects},
    {"input", Command::input, selects | formats | decodes},
    {"write", Command::write, selects},
    {"read", Command::read, selects | formats | bounded | forever | decodes},
    {"watch", Command::watch, selects | json | bounded | present},
    {"descriptor", Command::descriptor, selects | forms},
};

struct OptionSpec {
  const char* name;
  bool takesValue;
  unsigned group;  // 0: global
};

const OptionSpec options[] = {
    {"--help", false, 0},         {"--version", false, 0},     {"--verbose", false, 0},
    {"--vid", true, selects},     {"--pid", true, selects},    {"--usage-page", true, selects},
    {"--usage", true, selects},   {"--path", true, selects},   {"--detail", false, detailed},
    {"--json", false, json},      {"--format", true, formats}, {"--timeout", true, bounded},
    {"--count", true, bounded},   {"--forever", false, forever}, {"--present", false, present},
    {"--decode", false, decodes}, {"--hex", false, forms},     {"--items", false, forms},
};

const OptionSpec* findOption(const std::string& name) {
  for (const OptionSpec& option : options)
    if (name == option.name) return &option;
  return nullptr;
}

// What the scan of the arguments found, before any meaning is given to it.
struct Scan {
  std::map<std::string, std::string> given;  // option name -> value ("" for switches)
  std::vector<std::string> words;            // the command and its operands, in order
  bool has(const char* name) const { return given.count(name) != 0; }
};

Scan scan(const std::vector<std::string>& arguments) {
  Scan result;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h") {
      result.given["--help"];
      continue;
    }
    if (argument.size() < 2 || argument[0] != '-') {
      result.words.push_back(argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const OptionSpec* option = findOption(name);
    if (option == nullptr) throw usageError("unknown option '" + name + "' (zhid --help lists them)");
    if (result.has(option->name)) throw usageError(name + " is given twice");
    std::string value;
    if (!option->takesValue) {
      if (equals != std::string::npos) throw usageError(name + " takes no value");
    } else if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      value = arguments[++i];
    } else {
      throw usageError(name + " needs a value");
    }
    result.given[option->name] = value;
  }
  return result;
}

const CommandShape& findCommand(const std::vector<std::string>& words) {
  if (words.empty()) throw usageError("no command given (zhid --help lists them)");
  std::string name = words[0];
  if (name == "feature") {
    if (words.size() < 2) throw usageError("feature needs 'get' or 'set'");
    if (words[1] != "get" && words[1] != "set")
      throw usageError("feature needs 'get' or 'set', not '" + words[1] + "'");
    name += " " + words[1];
  }
  for (const CommandShape& shape : commands)
    if (name == shape.name) return shape;
  throw usageError("unknown command '" + name + "' (zhid --help lists them)");
}

std::uint16_t parse16(const Scan& found, const char* option) {
  return static_cast<std::uint16_t>(parseNumber(found.given.at(option), 0, 0xFFFF, option));
}

Selector parseSelector(const Scan& found) {
  Selector select;
  if (found.has("--vid")) select.vendorId = parse16(found, "--vid");
  if (found.has("--pid")) select.productId = parse16(found, "--pid");
  if (found.has("--usage-page")) select.usagePage = parse16(found, "--usage-page");
  if (found.has("--usage")) select.usage = parse16(found, "--usage");
  if (found.has("--path")) {
    if (found.given.at("--path").empty()) throw usageError("--path: the path is empty");
    select.path = found.given.at("--path");
  }
  return select;
}

Format parseFormat(const std::string& text) {
  if (text == "hex") return Format::hex;
  if (text == "dec") return Format::dec;
  if (text == "raw") return Format::raw;
  throw usageError("--format: '" + text + "' is not one of hex, dec, raw");
}

void checkOptionsFit(const Scan& found, const CommandShape& shape) {
  for (const auto& entry : found.given) {
    const OptionSpec* option = findOption(entry.first);
    if (option->group != 0 && (shape.accepts & option->group) == 0)
      throw usageError(entry.first + " is not an option of " + shape.name);
  }
}

// Operands after the command's own words: the report ID where the command takes one,
// then the bytes where it takes them.
void parseOperands(const std::vector<std::string>& operands, const CommandShape& shape, Request& request) {
  const bool takesId = shape.command == Command::featureGet || shape.command == Command::featureSet ||
                       shape.command == Command::output || shape.command == Command::input;
  const bool takesBytes = shape.command == Command::featureSet || shape.command == Command::output ||
                          shape.command == Command::write;
  std::size_t next = 0;
  if (takesId) {
    if (operands.empty()) throw usageError(std::string(shape.name) + " needs a report ID");
    request.reportId = static_cast<std::uint8_t>(parseNumber(operands[0], 0, 255, "report ID"));
    next = 1;
  }
  const std::vector<std::string> rest(operands.begin() + static_cast<std::ptrdiff_t>(next), operands.end());
  if (takesBytes) {
    request.bytes = parseByteList(rest);
    if (shape.command == Command::write && request.bytes.empty())
      throw usageError("write needs the report's bytes, the report ID first");
  } else if (!rest.empty()) {
    throw usageError(std::string(shape.name) + " takes no further argument, not '" + rest[0] + "'");
  }
}

void parseReading(const Scan& found, Request& request) {
  if (found.has("--timeout"))
    request.timeoutMs = parseNumber(found.given.at("--timeout"), 0, 0x7FFFFFFF, "--timeout");
  if (found.has("--count")) request.count = parseNumber(found.given.at("--count"), 1, 0x7FFFFFFF, "--count");
  request.forever = found.has("--forever");
  if (request.forever && found.has("--count")) throw usageError("--count and --forever exclude each other");
}

std::string hex4(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
  return text;
}

}  // namespace

Request parseCommandLine(const std::vector<std::string>& arguments) {
  const Scan found = scan(arguments);
  Request request;
  request.verbose = found.has("--verbose");
  if (found.has("--help")) {
    request.command = Command::help;
    std::vector<std::string> words = found.words;
    if (!words.empty() && words[0] == "help") words.erase(words.begin());
    if (!words.empty()) request.helpTopic = words[0];
    return request;
  }
  if (found.has("--version")) {
    request.command = Command::version;
    return request;
  }
  if (!found.words.empty() && found.words[0] == "help") {
    request.command = Command::help;
    if (found.words.size() > 1) request.helpTopic = found.words[1];
    return request;
  }
  const CommandShape& shape = findCommand(found.words);
  request.command = shape.command;
  checkOptionsFit(found, shape);
  const std::size_t wordsOfName = shape.command == Command::featureGet || shape.command == Command::featureSet ? 2 : 1;
  parseOperands({found.words.begin() + static_cast<std::ptrdiff_t>(wordsOfName), found.words.end()}, shape, request);
  request.select = parseSelector(found);
  if (shape.command != Command::list && shape.command != Command::watch && request.select.empty())
    throw usageError(std::string(shape.name) + " needs a device: --vid/--pid[/--usage-page/--usage] or --path");
  request.detail = found.has("--detail");
  request.json = found.has("--json");
  if (request.detail && request.json) throw usageError("--detail and --json exclude each other");
  if (found.has("--format")) request.format = parseFormat(found.given.at("--format"));
  parseReading(found, request);
  if (shape.command == Command::watch && found.has("--count")) request.events = request.count;
  request.present = found.has("--present");
  request.decode = found.has("--decode");
  if (request.decode && request.format == Format::raw) throw usageError("--decode and --format raw exclude each other");
  if (found.has("--hex") && found.has("--items")) throw usageError("--hex and --items exclude each other");
  if (found.has("--hex")) request.descriptorForm = DescriptorForm::hex;
  return request;
}

std::string describe(const Selector& select) {
  std::string text;
  auto add = [&text](const std::string& part) { text += (text.empty() ? "" : " ") + part; };
  if (select.vendorId) add("--vid " + hex4(*select.vendorId));
  if (select.productId) add("--pid " + hex4(*select.productId));
  if (select.usagePage) add("--usage-page " + hex4(*select.usagePage));
  if (select.usage) add("--usage " + hex4(*select.usage));
  if (select.path) add("--path " + *select.path);
  return text;
}

}  // namespace zhidtool
