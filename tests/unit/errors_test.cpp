/*
 * Checks the error code that a failed call leaves behind, for the ZUSBDevice methods as well as
 * the flat functions. Refusals by the library carry ZHID_ERROR_ codes, while a failed platform
 * step passes its own code through. The code can be read through ZHIDTools or getLastErrorCode,
 * has a matching text, and is kept separately for each thread. sim::fail plants a code beforehand,
 * so a call that fails without recording one is caught.
 */
#include <zhid/errors.h>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "other_thread.hpp"
#include "running_device.hpp"

#include <functional>
#include <limits>

namespace {

using sim::Bytes;
using sim::Lines;
using sim::Op;
using ZHID::ZHIDTools;

constexpr std::uint32_t sentinel = 0x12345678;  // set before each call, so a stale code shows
// Given to simulated transfers as their failure code; it shows up as 48f where a message prints it
// in hexadecimal.
constexpr std::uint32_t deviceFault = 1167;
// The largest 32-bit length: adding even one byte wraps to 0, so a length check done after the
// addition would let it pass.
constexpr std::uint32_t maxLength = std::numeric_limits<std::uint32_t>::max();

struct Expected {
  const char* what;
  std::function<bool()> call;  // the failing call; its result must be false
  std::uint32_t code;
};

class Errors : public sim::RunningDevice {
 protected:
  // Plants the sentinel anew before each row, so a row cannot pass on the code left by the one
  // before it.
  void expectCodes(const std::vector<Expected>& table) {
    for (const Expected& e : table) {
      SCOPED_TRACE(e.what);
      sim::fail(sentinel);
      EXPECT_FALSE(e.call());
      // Read through both interfaces in turn, which must agree; the first read must not clear the
      // code.
      EXPECT_EQ(ZHIDTools::lastErrorCode(), e.code);
      EXPECT_EQ(getLastErrorCode(), e.code);
    }
  }
  Bytes buffer = Bytes(4096, 0x11);
  std::uint32_t count = 0;
};

TEST_F(Errors, RefusalsOfARunningDeviceHaveTheLibrarysCodes) {
  const std::uint8_t id = 2;
  // The first four rows are refused because the device runs, and the others because of a length.
  // initDevice3 is refused even for the path the object already has open.
  expectCodes({
      {"initDevice", [&] { return device->initDevice(0x1234, 1, 1, 0xFF00, 0); }, ZHID_ERROR_RUNNING},
      {"initDevice3", [&] { return device->initDevice3("\\\\?\\hid#running"); }, ZHID_ERROR_RUNNING},
      {"setDeviceDetail", [&] { return device->setDeviceDetail({}); }, ZHID_ERROR_RUNNING},
      {"startDevice", [&] { return device->startDevice(); }, ZHID_ERROR_RUNNING},
      {"empty feature", [&] { return device->sendFeature(buffer.data(), 0); }, ZHID_ERROR_BAD_LENGTH},
      {"feature of F bytes", [&] { return device->sendFeature(buffer.data(), 8); }, ZHID_ERROR_BAD_LENGTH},
      {"output beyond staging", [&] { return device->sendOutputReport(id, buffer.data(), 2048); },
       ZHID_ERROR_BAD_LENGTH},
      {"input into less than I", [&] { return device->readInputReport(id, buffer.data(), 8); },
       ZHID_ERROR_BAD_LENGTH},
      {"framed write that wraps", [&] { return device->writeDataByReportId(buffer.data(), maxLength, count); },
       ZHID_ERROR_BAD_LENGTH},
      {"framed read that wraps", [&] { return device->readDataByReportId(buffer.data(), maxLength, count); },
       ZHID_ERROR_BAD_LENGTH},
      {"package write of packet 0", [&] { return device->writeDataByPackage(buffer.data(), 10, 0); },
       ZHID_ERROR_BAD_LENGTH},
      {"package read beyond staging", [&] { return device->readDataByPackage(buffer.data(), 4, 410); },
       ZHID_ERROR_BAD_LENGTH},
  });
  // The length checks come before the platform call, so no transfer may have been recorded.
  EXPECT_TRUE(w.transfers.empty());
  // Discards what the refusals printed, as this test is about codes only.
  lines();
}

TEST_F(Errors, RefusalsOfAStoppedDeviceAndOfNullPointers) {
  const std::uint8_t id = 2;
  device->stopDevice();
  // The rows use the stopped object first and then null arguments to the flat functions, which
  // fail with the null pointer code. The last two rows return pointers, and comparing them with
  // nullptr turns a null result into the expected false.
  expectCodes({
      {"sendFeature", [&] { return device->sendFeature(buffer.data(), 4); }, ZHID_ERROR_NOT_RUNNING},
      {"readFeature", [&] { return device->readFeature(buffer.data()); }, ZHID_ERROR_NOT_RUNNING},
      {"sendOutputReport", [&] { return device->sendOutputReport(id, buffer.data(), 4); }, ZHID_ERROR_NOT_RUNNING},
      {"writeData", [&] { return device->writeData(buffer.data(), 9, count); }, ZHID_ERROR_NOT_RUNNING},
      {"readData", [&] { return device->readData(buffer.data(), 9, count); }, ZHID_ERROR_NOT_RUNNING},
      {"writeDataByReportId", [&] { return device->writeDataByReportId(buffer.data(), 4, count); },
       ZHID_ERROR_NOT_RUNNING},
      {"readDataByReportId", [&] { return device->readDataByReportId(buffer.data(), 4, count); },
       ZHID_ERROR_NOT_RUNNING},
      {"writeDataByPackage", [&] { return device->writeDataByPackage(buffer.data(), 4, 4); },
       ZHID_ERROR_NOT_RUNNING},
      {"readDataByPackage", [&] { return device->readDataByPackage(buffer.data(), 4, 2); },
       ZHID_ERROR_NOT_RUNNING},
      // No running test of its own: the stopped device's invalid handle fails the call.
      {"readInputReport", [&] { return device->readInputReport(id, buffer.data(), 64); }, sim::errorInvalidHandle},
      {"flat sendFeature", [&] { return sendFeature(nullptr, buffer.data(), 4); }, ZHID_ERROR_NULL_POINTER},
      {"flat readFeature", [&] { return readFeature(nullptr, buffer.data(), &count); }, ZHID_ERROR_NULL_POINTER},
      {"flat writeData", [&] { return writeData(nullptr, buffer.data(), 9, &count); }, ZHID_ERROR_NULL_POINTER},
      {"flat readData", [&] { return readData(nullptr, buffer.data(), 9, &count); }, ZHID_ERROR_NULL_POINTER},
      {"flat sendOutputReport", [&] { return sendOutputReport(nullptr, 2, buffer.data(), 4); },
       ZHID_ERROR_NULL_POINTER},
      {"flat readInputReport", [&] { return readInputReport(nullptr, 2, buffer.data(), 64); },
       ZHID_ERROR_NULL_POINTER},
      {"flat initDevice3", [&] { return initDevice3(nullptr) != nullptr; }, ZHID_ERROR_NULL_POINTER},
      {"flat initDevice4", [&] { return initDevice4(nullptr) != nullptr; }, ZHID_ERROR_NULL_POINTER},
  });
  EXPECT_EQ(lines(), Lines{});
}

TEST_F(Errors, AFailedTransferGivesThePlatformsCodeOfThatStep) {
  // The code the simulation reports for whichever operation is set to fail below.
  simDevice().errorCode = deviceFault;
  const std::uint8_t id = 2;
  // Pairs each method with the platform operation that has to fail under it. Three methods end in
  // Op::write and three in Op::read, while the feature and report calls each have an operation of
  // their own.
  const struct {
    Op op;
    std::function<bool()> call;
  } transfers[] = {
      {Op::setFeature, [&] { return device->sendFeature(buffer.data(), 4); }},
      {Op::getFeature, [&] { return device->readFeature(buffer.data()); }},
      {Op::setOutputReport, [&] { return device->sendOutputReport(id, buffer.data(), 4); }},
      {Op::getInputReport, [&] { return device->readInputReport(id, buffer.data(), 64); }},
      {Op::write, [&] { return device->writeData(buffer.data(), 9, count); }},
      {Op::write, [&] { return device->writeDataByReportId(buffer.data(), 4, count); }},
      {Op::write, [&] { return device->writeDataByPackage(buffer.data(), 8, 4); }},
      {Op::read, [&] { return device->readData(buffer.data(), 9, count); }},
      {Op::read, [&] { return device->readDataByReportId(buffer.data(), 4, count); }},
      {Op::read, [&] { return device->readDataByPackage(buffer.data(), 4, 2); }},
  };
  for (const auto& t : transfers) {
    // Only this operation fails, so a method that used a different one would succeed and break the
    // check below.
    simDevice().failing = {t.op};
    sim::fail(sentinel);
    EXPECT_FALSE(t.call());
    EXPECT_EQ(ZHIDTools::lastErrorCode(), deviceFault);
  }
}

TEST_F(Errors, FailedOpensAndRawHandleCallsPrintTheCodeTheyRecord) {
  // A running object would refuse startDevice before it opened anything, so it is stopped first.
  device->stopDevice();
  // The first round fails the send open, the second the receive open after the send handle was
  // opened. In both the code of the failed open must remain.
  for (std::uint32_t access : {zhid::platform::accessSend, zhid::platform::accessReceive}) {
    simDevice().failOpenAccess = {access};
    sim::fail(sentinel);
    EXPECT_FALSE(device->startDevice());
    EXPECT_EQ(getLastErrorCode(), sim::errorFileNotFound);
    device->stopDevice();
  }
  // Drops the output of the failed starts, so that only the messages of the flat calls are
  // compared below.
  lines();

  Bytes report(8, 2);
  sim::fail(sentinel);
  EXPECT_EQ(initDevice4("\\\\?\\hid#absent"), nullptr);
  EXPECT_EQ(getLastErrorCode(), sim::errorFileNotFound);
  // 0x77 is not a handle obtained from an open, so the transfer fails with the invalid handle
  // code, printed as 6.
  EXPECT_FALSE(sendFeature1(reinterpret_cast<ZHidRawHandle>(0x77), report.data(), 8));
  EXPECT_EQ(getLastErrorCode(), sim::errorInvalidHandle);
  // The last round's open fault is still set and has to go before initDevice4 opens the device.
  simDevice().failOpenAccess.clear();
  ZHidRawHandle raw = initDevice4("\\\\?\\hid#running");
  simDevice().failing = {Op::getFeature};
  simDevice().errorCode = deviceFault;
  EXPECT_FALSE(readFeature1(raw, report.data(), 8));
  EXPECT_EQ(getLastErrorCode(), deviceFault);
  // The raw handle belongs to the caller and no object closes it, so the test does.
  zhid::platform::close(raw);
  // Hexadecimal: the fixture's find dumped a detail.
  EXPECT_EQ(lines(), (Lines{"[Error] CreateFile code:2", "[Error] sendFeature1 code:6",
                            "[Error] readFeature1 code:48f"}));
}

TEST_F(Errors, AFindWithoutAMatchIsNotFoundEvenAfterASkippedInterfaceButAWalkOutOfMemoryIsNoMemory) {
  sim::Device unopenable = sim::device("\\\\?\\hid#unopenable", 0x1234, 0x0009);
  unopenable.failOpen = true;
  // Placed first, so the walk runs into a failed open before it ends without a match. The find
  // must report not found and not the code of that open.
  w.devices.insert(w.devices.begin(), unopenable);
  // A separate object, because the fixture's device is running and would refuse the search.
  ZHID::ZUSBDevice other;
  sim::fail(sentinel);
  EXPECT_FALSE(other.initDevice(0x9999, 1, 1, 0xFF00, 0));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NOT_FOUND);
  EXPECT_EQ(initDevice3("\\\\?\\hid#nothing"), nullptr);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NOT_FOUND);

  w.failAllocation = true;
  // These keys are the ones used for the fixture's device above, yet the walk breaks off before it
  // can match, so the code says no memory instead of not found.
  EXPECT_FALSE(other.initDevice(0x1234, 1, 1, 0xFF00, 0));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_MEMORY);
  std::uint16_t found = 0;
  sim::fail(sentinel);
  // Even a call with no array and capacity 0 walks the interfaces, so it fails with the same code.
  EXPECT_FALSE(getSystemHid(nullptr, 0, &found));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_MEMORY);
  lines();
}

// Returns all 16 bytes, prefilled with #, so that bytes written past the terminator or past the
// capacity become visible. The capacity must not exceed 16. length receives the function's result.
std::string flatText(std::uint32_t capacity, std::uint32_t& length) {
  std::string buffer(16, '#');
  length = getLastErrorText(buffer.data(), capacity);
  return buffer;
}

TEST_F(Errors, TextsAreTheLibrarysOwnOrThePlatformsMessage) {
  const struct {
    std::uint32_t code;
    const char* text;
  } texts[] = {
      {ZHID_ERROR_NOT_RUNNING, "The device is not running."},
      {ZHID_ERROR_RUNNING, "The device is running; stop it first."},
      {ZHID_ERROR_BAD_LENGTH, "A length does not fit the report or the staging buffer."},
      {ZHID_ERROR_NULL_POINTER, "A required pointer is null."},
      {ZHID_ERROR_NO_MEMORY, "Not enough memory."},
      {ZHID_ERROR_NOT_FOUND, "No present HID interface matches."},
      {ZHID_ERROR_TIMEOUT, "No report arrived within the timeout."},
      {ZHID_ERROR_PARTIAL_WRITE, "The device took only part of a frame."},
      {deviceFault, "platform message 1167"},
      {sim::errorWithoutMessage, ""},
  };
  for (const auto& t : texts) {
    sim::fail(t.code);
    EXPECT_EQ(ZHIDTools::lastErrorText(), t.text);
    std::vector<char> buffer(128, '#');
    // The returned length leaves out the terminating zero, and it is 0 for a code without a
    // message.
    EXPECT_EQ(getLastErrorText(buffer.data(), 128), std::string(t.text).size());
    EXPECT_STREQ(buffer.data(), t.text);
  }
}

TEST_F(Errors, FlatTextIsCutOnACharacterBoundaryAndAlwaysTerminated) {
  std::uint32_t length = 0;
  sim::fail(sim::errorWithUtf8Message);  // "Ger\xC3\xA4t weg": 10 bytes
  EXPECT_EQ(flatText(16, length), std::string("Ger\xC3\xA4t weg\0#####", 16));
  EXPECT_EQ(length, 10u);
  // Capacity 6 leaves 5 bytes beside the terminator, exactly Ger and the two-byte letter. Capacity
  // 5 leaves 4, which would split that letter, so the cut moves back to 3. The explicit 16 keeps
  // the embedded zero and the # bytes in the comparison.
  EXPECT_EQ(flatText(6, length), std::string("Ger\xC3\xA4\0##########", 16));
  EXPECT_EQ(flatText(5, length), std::string("Ger\0############", 16));  // not half an a-umlaut
  EXPECT_EQ(flatText(1, length), std::string("\0###############", 16));
  // With capacity 0 not even the terminator is written. The result is still the full 10, so a
  // caller can size a buffer from it.
  EXPECT_EQ(flatText(0, length), std::string(16, '#'));
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(getLastErrorText(nullptr, 100), 10u);
}

TEST_F(Errors, CodesArePerThread) {
  sim::fail(deviceFault);
  std::uint32_t seenThere = 0;
  sim::onOtherThread([&] {
    // Fails on the other thread with a different code, which must be visible there and leave this
    // thread's code and text as they were.
    sendFeature(nullptr, buffer.data(), 4);
    seenThere = getLastErrorCode();
  });
  EXPECT_EQ(seenThere, ZHID_ERROR_NULL_POINTER);
  EXPECT_EQ(getLastErrorCode(), deviceFault);
  EXPECT_EQ(ZHIDTools::lastErrorText(), "platform message 1167");
}

}  // namespace
