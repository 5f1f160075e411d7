// A simulated platform for the library's logic tests: a test declares devices and
// faults, the library runs against them, and every call that matters is recorded.
#pragma once

#include "platform/platform.hpp"
#include "platform/report_parser.hpp"

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

using zhid::platform::Handle;

enum class Op { setFeature, getFeature, setOutputReport, getInputReport, write, read, readTimed, writeTimed };

// The platform's codes that the simulation records for its own failures.
constexpr std::uint32_t errorFileNotFound = 2;
constexpr std::uint32_t errorInvalidHandle = 6;
constexpr std::uint32_t errorNotEnoughMemory = 8;
constexpr std::uint32_t errorInvalidUserBuffer = 1784;
constexpr std::uint32_t errorWithoutMessage = 0xE0001234;  // errorMessage gives no text
constexpr std::uint32_t errorWithUtf8Message = 0xE0005678;  // "Ger\xC3\xA4t weg"
// errorMessage of any other code is "platform message <decimal code>".

// One scripted result of a read: the bytes delivered, or a failure. A timed read sees it
// delayMs after it starts waiting (a plain read does not wait); one that times out first
// consumes nothing and brings the report nearer by the time it waited.
struct Read {
  std::vector<std::uint8_t> bytes;
  bool ok = true;
  std::uint32_t delayMs = 0;
};

// A field as the simulated parser lays it out: a capability (its reportId, usages,
// flags, collection; bitSize of a value) at a bit offset of its report, count elements of
// elementBits each. Array buttons hold indices from cap.logicalMin.
struct Field {
  zhid::platform::ReportKind kind = zhid::platform::ReportKind::input;
  zhid::platform::Capability cap;
  std::uint32_t bitOffset = 8;
  std::uint16_t elementBits = 1;
  std::uint16_t count = 1;
};

struct Device {
  std::string path;
  zhid::platform::Attributes attributes;
  std::vector<std::uint16_t> product;  // raw UTF-16 units, no terminator implied
  HIDP_CAPS caps{};
  std::vector<HIDP_VALUE_CAPS> featureValueCaps;

  // Faults of the discovery steps.
  bool failDetailSize = false;
  bool failDetailFetch = false;
  bool failOpen = false;
  std::set<std::uint32_t> failOpenAccess;  // opens with these access rights fail
  bool failAttributes = false;
  bool failPreparsed = false;
  bool invalidPreparsed = false;
  bool failCaps = false;  // the capabilities query rejects preparsed data it was given

  // Transfers.
  std::set<Op> failing;
  std::uint32_t errorCode = 31;              // last error of a failed transfer
  std::vector<std::uint8_t> featureReply;    // what get-feature writes into the report
  std::vector<std::uint8_t> inputReply;      // what get-input-report writes
  std::deque<Read> reads;                    // results of successive reads; empty fails
  std::optional<std::uint32_t> writeDone;    // the count a write reports, else its length
  int writesBeforeFailure = -1;              // writes that succeed before all fail; -1: all do
  bool holdWrites = false;  // the device takes no output report: a timed write times out

  // Strings and capability report IDs beyond the detail (sim_device_info.cpp). The
  // feature value IDs are those of featureValueCaps; HIDP_CAPS counts are the test's.
  std::optional<std::vector<std::uint16_t>> manufacturer, serialNumber;  // absent: none
  bool noProduct = false;  // the product string query fails
  std::vector<std::uint8_t> inputButtonIds, inputValueIds, outputButtonIds, outputValueIds,
      featureButtonIds;

  // The simulated parser's layout (sim_report_parser.cpp): the capabilities in this
  // order, button and value ones of each kind apart, and the collection nodes (none:
  // one application collection of the caps' usage).
  std::vector<Field> fields;
  std::vector<zhid::platform::LinkNode> linkNodes;
};

struct Open {
  Handle handle;
  std::string path;
  std::uint32_t access;
  std::uint32_t flags;
  bool ok;
  bool closed;
};

// A report or frame as the library handed it to the platform (for a get, the request).
struct Transfer {
  Op op;
  Handle handle;
  std::vector<std::uint8_t> bytes;
};

struct World {
  std::vector<Device> devices;  // in index order
  bool failDeviceSet = false;
  bool failAllocation = false;

  std::vector<Open> opens;
  std::vector<Transfer> transfers;
  std::vector<std::string> queried;  // paths whose product string or preparsed data was read
  int setsOpen = 0;
  int setsMade = 0;  // device-information sets obtained: one a walk
  int preparsedHeld = 0;
  int blocksHeld = 0;
  int badCloses = 0;  // closes of handles that were not open
  std::uint32_t lastError = 0;
  std::vector<std::uint32_t> readTimeouts;  // of each timed read, in order

  // Standard output: every console write as it came.
  std::vector<std::string> consoleWrites;
  // Off: transfers and console writes are not kept, so that counts of allocations
  // show only the library's own.
  bool keepRecords = true;

  // Injected failure: the failCall-th failable platform call (1-based) fails as the
  // platform's would; 0 fails none. Closing and freeing calls cannot fail.
  std::uint64_t failCall = 0;
  std::uint64_t calls = 0;
  bool traceCalls = false;
  std::vector<std::string> callTrace;  // names of the failable calls, when traced

  int openHandles() const;
  std::vector<Open> successfulOpens() const;
  std::vector<Transfer> transfersOf(Op op) const;
};

World& world();
void reset();

// Records code as the failing step's, as the platform does; gives false.
bool fail(std::uint32_t code);
// Counts one failable platform call (World::failCall); true when it is the one to fail,
// with errorInjected recorded as the failing step's code.
constexpr std::uint32_t errorInjected = 1117;  // ERROR_IO_DEVICE
bool injected(const char* name);
Device* deviceOf(Handle handle);

// A device with the identifiers and report lengths most tests need.
Device device(std::string path, std::uint16_t vendorID, std::uint16_t productID,
              std::uint16_t usage = 1, std::uint16_t usagePage = 0xFF00,
              std::uint16_t featureLength = 8, std::uint16_t inputLength = 9,
              std::uint16_t outputLength = 9);
HIDP_VALUE_CAPS valueCap(std::uint8_t reportID);
std::vector<std::uint16_t> units(const std::string& ascii);

}  // namespace sim
