// The command line, parsed and checked completely before any device is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zhidtool {

enum class Command { help, version, list, featureGet, featureSet, output, input, write, read, watch, descriptor };

enum class Format { hex, dec, raw };

// How descriptor prints the report descriptor.
enum class DescriptorForm { items, hex };

// Which interfaces a command means; every given criterion must match.
struct Selector {
  std::optional<std::uint16_t> vendorId;
  std::optional<std::uint16_t> productId;
  std::optional<std::uint16_t> usagePage;
  std::optional<std::uint16_t> usage;
  std::optional<std::string> path;  // compared without regard to ASCII case

  bool empty() const { return !vendorId && !productId && !usagePage && !usage && !path; }
};

struct Request {
  Command command = Command::help;
  std::string helpTopic;  // help: "" for the tool, else a command ("feature", "read", ...)
  Selector select;
  bool verbose = false;
  bool detail = false;
  bool json = false;
  Format format = Format::hex;
  std::uint8_t reportId = 0;
  std::vector<std::uint8_t> bytes;
  std::optional<std::uint32_t> timeoutMs;  // read: per report; watch: in all; none: no limit
  std::uint32_t count = 1;                 // read: reports to read
  bool forever = false;                    // read: until Ctrl+C
  std::optional<std::uint32_t> events;     // watch: end after this many; none: no limit
  bool present = false;                    // watch: the interfaces already there first
  bool decode = false;                     // read, input, feature get: each field by name and value
  DescriptorForm descriptorForm = DescriptorForm::items;
};

// Parses the arguments after the program name; a usage Failure when they are wrong.
Request parseCommandLine(const std::vector<std::string>& arguments);

// The selection as the command-line options that express it, e.g.
// "--vid 0x7a01 --pid 0x0001"; for messages.
std::string describe(const Selector& select);

}  // namespace zhidtool
