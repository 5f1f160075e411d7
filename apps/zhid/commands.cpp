#include "commands.hpp"

#include "device.hpp"
#include "help.hpp"
#include "items.hpp"
#include "library.hpp"
#include "output.hpp"
#include "reports.hpp"
#include "watch.hpp"

#include <zhid/zhid.h>

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zhidtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::atomic<bool> stopRequested{false};

void printLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
}

void printReport(const Request& request, const std::uint8_t* bytes, std::size_t length) {
  if (request.format == Format::raw) std::fwrite(bytes, 1, length, stdout);
  else printLine(bytesText(bytes, length, request.format));
  std::fflush(stdout);
}

std::string reportName(const char* kind, std::uint8_t id) {
  return std::string(kind) + " report " + std::to_string(id);
}

// The report length of a kind, or a usage Failure when the device has no such reports.
std::uint32_t lengthOf(const char* kind, USHORT length) {
  if (length == 0) throw usageError(std::string("the device has no ") + kind + " reports");
  return length;
}

// The device's reports by type and ID, read from its parsed descriptor (no transfer).
std::vector<ZHidReport> reportsOf(OpenDevice& open) {
  std::vector<ZHidReport> reports;
  if (!open.device().getReports(reports)) throw transferFailure("reading the device's reports");
  return reports;
}

// The length of that report where the device lists it, else the whole of what came.
std::size_t listedLength(const std::vector<ZHidReport>& reports, std::uint8_t type, const Bytes& report,
                         std::size_t got) {
  for (const ZHidReport& listed : reports)
    if (listed.type == type && got != 0 && listed.id == report[0])
      return std::min<std::size_t>(listed.byteLength, got);
  return got;
}

// The HID parser's reading of a report, through the device's usage calls.
class DeviceParser : public ReportParser {
 public:
  explicit DeviceParser(const ZHID::ZUSBDevice& device) : device_(device) {}
  bool buttonsOn(std::uint8_t type, std::uint16_t usagePage, const std::uint8_t* bytes, std::size_t length,
                 std::vector<std::uint16_t>& usages) const override {
    return device_.getUsages(type, usagePage, ZHID_ANY_COLLECTION, bytes, static_cast<std::uint32_t>(length), usages);
  }
  bool value(std::uint8_t type, const ZHidReportField& field, std::uint16_t usage, const std::uint8_t* bytes,
             std::size_t length, std::int64_t& value) const override {
    return device_.getUsageValue(type, field.usagePage, field.linkCollection, usage, bytes,
                                 static_cast<std::uint32_t>(length), value);
  }

 private:
  const ZHID::ZUSBDevice& device_;
};

// Each field of the report by name and value, after it, where --decode asks for them.
class Decoder {
 public:
  Decoder(OpenDevice& open, const Request& request) : enabled_(request.decode), parser_(open.device()) {
    if (enabled_ && !open.device().getReportFields(fields_))
      throw transferFailure("reading the device's report fields");
  }
  void print(std::uint8_t type, const std::uint8_t* bytes, std::size_t length) const {
    if (!enabled_) return;
    for (const std::string& line : decodeReport(fields_, type, bytes, length, &parser_)) printLine(line);
    std::fflush(stdout);
  }

 private:
  bool enabled_;
  DeviceParser parser_;
  std::vector<ZHidReportField> fields_;
};

// Refuses more bytes than the report holds; `counted` says which of its bytes count.
void checkFits(const std::string& what, std::size_t given, std::uint32_t holds, const char* counted) {
  if (given > holds)
    throw usageError(what + " holds " + std::to_string(holds) + " bytes " + counted + ", " + std::to_string(given) +
                     " given");
}

Exit list(const Request& request) {
  std::vector<ZHID::ZHidDetail> found;
  try {
    found = matchingInterfaces(request.select, false);
  } catch (const Failure&) {
    if (request.json) printLine("[]");
    throw;
  }
  if (request.json) printLine("[");
  std::optional<ZHID::ZUSBDevice> printer;  // dumps a detail block without opening anything
  if (request.detail) printer.emplace();
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Interface device = describeInterface(found[i]);
    if (request.json) {
      printLine("  " + jsonObject(device) + (i + 1 < found.size() ? "," : ""));
      continue;
    }
    printLine(listingLine(device));
    if (printer && printer->setDeviceDetail(found[i])) {
      lib::routeLibraryLines(lib::LineRoute::standardOutput);
      printer->printDetail();
      lib::routeLibraryLines(request.verbose ? lib::LineRoute::standardError : lib::LineRoute::hide);
    }
  }
  if (request.json) printLine("]");
  return Exit::ok;
}

// Feature, output and input commands name a report: one the device does not have is
// refused before anything is sent, as is more than it holds.
Exit featureGet(const Request& request) {
  OpenDevice open(request.select);
  Bytes report(reportLength(reportsOf(open), ZHID_REPORT_FEATURE, request.reportId), 0);
  const Decoder decoder(open, request);
  std::uint32_t got = 0;
  const auto capacity = static_cast<std::uint32_t>(report.size());
  if (!open.device().getFeatureReport(request.reportId, report.data(), capacity, got))
    throw transferFailure("getting " + reportName("feature", request.reportId));
  printReport(request, report.data(), std::min<std::size_t>(got, report.size()));
  decoder.print(ZHID_REPORT_FEATURE, report.data(), std::min<std::size_t>(got, report.size()));
  return Exit::ok;
}

Exit featureSet(const Request& request) {
  OpenDevice open(request.select);
  const std::uint32_t length = reportLength(reportsOf(open), ZHID_REPORT_FEATURE, request.reportId);
  checkFits(reportName("feature", request.reportId), request.bytes.size(), length - 1, "after its ID");
  if (!open.device().setFeatureReport(request.reportId, request.bytes.data(),
                                      static_cast<std::uint32_t>(request.bytes.size())))
    throw transferFailure("sending " + reportName("feature", request.reportId));
  return Exit::ok;
}

Exit output(const Request& request) {
  OpenDevice open(request.select);
  const std::uint32_t length = reportLength(reportsOf(open), ZHID_REPORT_OUTPUT, request.reportId);
  checkFits(reportName("output", request.reportId), request.bytes.size(), length - 1, "after its ID");
  if (!open.device().sendOutputReport(request.reportId, request.bytes.data(),
                                      static_cast<std::uint32_t>(request.bytes.size())))
    throw transferFailure("sending " + reportName("output", request.reportId));
  return Exit::ok;
}

Exit input(const Request& request) {
  OpenDevice open(request.select);
  const std::uint32_t length = reportLength(reportsOf(open), ZHID_REPORT_INPUT, request.reportId);
  const Decoder decoder(open, request);
  Bytes report(lengthOf("input", open.caps().InputReportByteLength), 0);  // the call takes the longest
  if (!open.device().readInputReport(request.reportId, report.data(), static_cast<std::uint32_t>(report.size())))
    throw transferFailure("getting " + reportName("input", request.reportId));
  printReport(request, report.data(), std::min<std::size_t>(length, report.size()));
  decoder.print(ZHID_REPORT_INPUT, report.data(), std::min<std::size_t>(length, report.size()));
  return Exit::ok;
}

Exit write(const Request& request) {
  OpenDevice open(request.select);
  const std::uint8_t id = request.bytes[0];
  const std::uint32_t length = reportLength(reportsOf(open), ZHID_REPORT_OUTPUT, id);
  checkFits(reportName("output", id), request.bytes.size(), length, "with its ID");
  Bytes report(lengthOf("output", open.caps().OutputReportByteLength), 0);  // a write takes the longest
  std::copy(request.bytes.begin(), request.bytes.end(), report.begin());
  std::uint32_t written = 0;
  if (!open.device().writeData(report.data(), static_cast<std::uint32_t>(report.size()), written))
    throw transferFailure("writing the report");
  return Exit::ok;
}

// One report within the request's timeout (none: without limit), read in short slices
// so that Ctrl+C is seen; false when a stop was asked for.
bool readOne(ZHID::ZUSBDevice& device, Bytes& report, std::uint32_t& read, const Request& request) {
  constexpr ULONGLONG sliceMs = 100;
  const ULONGLONG deadline = GetTickCount64() + request.timeoutMs.value_or(0);
  for (;;) {
    if (stopRequested) return false;
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG slice = request.timeoutMs ? std::min(sliceMs, deadline > now ? deadline - now : 0) : sliceMs;
    switch (lib::readData(device, report.data(), static_cast<std::uint32_t>(report.size()), read,
                          static_cast<std::uint32_t>(slice))) {
      case lib::ReadResult::data: return true;
      case lib::ReadResult::failed: throw transferFailure("reading an input report");
      case lib::ReadResult::timedOut: break;
    }
    if (request.timeoutMs && GetTickCount64() >= deadline)
      throw Failure(Exit::timedOut, "no input report within " + std::to_string(*request.timeoutMs) + " ms");
  }
}

Exit read(const Request& request) {
  OpenDevice open(request.select);
  Bytes report(lengthOf("input", open.caps().InputReportByteLength), 0);
  std::vector<ZHidReport> reports;  // without them each report prints as the read gave it
  if (!open.device().getReports(reports) && request.decode) throw transferFailure("reading the device's reports");
  const Decoder decoder(open, request);
  for (std::uint32_t done = 0; request.forever || done < request.count; ++done) {
    std::uint32_t read = 0;
    if (!readOne(open.device(), report, read, request)) break;
    const std::size_t length =
        listedLength(reports, ZHID_REPORT_INPUT, report, std::min<std::size_t>(read, report.size()));
    printReport(request, report.data(), length);
    decoder.print(ZHID_REPORT_INPUT, report.data(), length);
  }
  return Exit::ok;
}

Exit descriptor(const Request& request) {
  OpenDevice open(request.select);
  const std::vector<std::uint8_t> bytes = open.device().getReportDescriptor();
  if (bytes.empty()) throw transferFailure("reading the report descriptor");
  const auto lines = request.descriptorForm == DescriptorForm::hex
                         ? zhiddescribe::hexLines(bytes.data(), bytes.size())
                         : zhiddescribe::itemLines(bytes.data(), bytes.size());
  for (const std::string& line : lines) printLine(line);
  return Exit::ok;
}

Exit version() {
  printLine("zhid " + lib::toolVersion());
  printLine("zhid.dll " + lib::libraryVersion());
  return Exit::ok;
}

}  // namespace

void requestStop() { stopRequested = true; }

Exit run(const Request& request) {
  if (request.format == Format::raw) _setmode(_fileno(stdout), _O_BINARY);
  switch (request.command) {
    case Command::help: std::fputs(helpText(request.helpTopic).c_str(), stdout); return Exit::ok;
    case Command::version: return version();
    case Command::list: return list(request);
    case Command::featureGet: return featureGet(request);
    case Command::featureSet: return featureSet(request);
    case Command::output: return output(request);
    case Command::input: return input(request);
    case Command::write: return write(request);
    case Command::read: return read(request);
    case Command::watch: return watch(request, stopRequested);
    case Command::descriptor: return descriptor(request);
  }
  return Exit::ok;
}

}  // namespace zhidtool
