// ZUSBDevice: plain writes and reads in three framings: raw, one report-ID-framed
// block, and packages of a fixed payload size behind the report ID.
#include <zhid/device.hpp>

#include "boundary.hpp"
#include "device/background_reading.hpp"
#include "device/frame.hpp"
#include "console.hpp"
#include "errors/last_error.hpp"
#include "device/removal.hpp"
#include "platform/platform.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ZHID {

namespace pf = zhid::platform;

namespace {

constexpr std::uint32_t noFrame = std::numeric_limits<std::uint32_t>::max();  // + 1 wraps

}  // namespace

bool ZUSBDevice::writeData(const std::uint8_t* data, std::uint32_t length, std::uint32_t& written) {
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (!pf::write(writeHandle, data, length, written)) return zhid::transferFailed(this);
  zhid::printLine("writeDataToHandle:\n");
  return true;
}

bool ZUSBDevice::readData(std::uint8_t* destination, std::uint32_t length, std::uint32_t& read) {
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (zhid::reading::active(this)) return zhid::refuse(ZHID_ERROR_READING);
  if (!pf::read(readHandle, destination, length, read)) return zhid::transferFailed(this);
  zhid::printLine("readDataFromHandle:\n");
  return true;
}

bool ZUSBDevice::writeDataByReportId(const std::uint8_t* data, std::uint32_t length,
                                     std::uint32_t& written) {
  return writeDataByReportId(reportId(), data, length, written);
}

bool ZUSBDevice::readDataByReportId(std::uint8_t* destination, std::uint32_t length,
                                    std::uint32_t& read) {
  return readDataByReportId(reportId(), destination, length, read);
}

bool ZUSBDevice::writeDataByPackage(const std::uint8_t* data, std::uint32_t total,
                                    std::uint32_t packetSize) {
  return writeDataByPackage(reportId(), data, total, packetSize);
}

bool ZUSBDevice::readDataByPackage(std::uint8_t* destination, std::uint32_t packetSize,
                                   std::uint32_t count) {
  return readDataByPackage(reportId(), destination, packetSize, count);
}

bool ZUSBDevice::writeDataByReportId(const std::uint8_t& reportID, const std::uint8_t* data,
                                     std::uint32_t length, std::uint32_t& written) {
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (length == noFrame) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  return zhid::contained(false, [&] {
    zhid::SendStage stage;
    zhid::Frame frame(stage, std::size_t{length} + 1);
    frame.data()[0] = reportID;
    if (length != 0) std::memcpy(frame.data() + 1, data, length);
    if (!pf::write(writeHandle, frame.data(), length + 1, written)) return zhid::transferFailed(this);
    zhid::printLine("writeDataToHandle:\n");
    return true;
  });
}

bool ZUSBDevice::readDataByReportId(const std::uint8_t& reportID, std::uint8_t* destination,
                                    std::uint32_t length, std::uint32_t& read) {
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (zhid::reading::active(this)) return zhid::refuse(ZHID_ERROR_READING);
  if (length == noFrame) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  return zhid::contained(false, [&] {
    zhid::Frame frame(recvBuffer, std::size_t{length} + 1);
    frame.data()[0] = reportID;
    if (!pf::read(readHandle, frame.data(), length + 1, read)) return zhid::transferFailed(this);
    zhid::printLine("readDataFromHandle:\n");
    // Bytes the read did not fill arrive as zeros; byte 0 is dropped whatever it holds.
    if (length != 0) std::memcpy(destination, frame.data() + 1, length);
    return true;
  });
}

bool ZUSBDevice::writeDataByPackage(const std::uint8_t& reportID, const std::uint8_t* data,
                                    std::uint32_t total, std::uint32_t packetSize) {
  // A frame longer than the staging area or the output report is refused before anything
  // is written: the platform would cut it (or refuse it after earlier frames went out).
  if (packetSize == 0 || packetSize >= bufferSize) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  const std::uint64_t packets = (std::uint64_t{total} + packetSize - 1) / packetSize;
  if (total + packets > bufferSize) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  const std::uint32_t frame = packetSize + 1;
  const std::uint32_t output = detail.capAbilities.OutputReportByteLength;
  if (output != 0 && frame > output) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);

  // Every frame on the wire is packetSize + 1 bytes; a short last one is zero-filled.
  zhid::SendStage stage;
  for (std::uint32_t pos = 0; pos < total;) {
    const std::uint32_t chunk = std::min(packetSize, total - pos);
    stage[0] = reportID;
    std::memcpy(stage.data() + 1, data + pos, chunk);
    std::memset(stage.data() + 1 + chunk, 0, packetSize - chunk);
    pos += chunk;
    std::uint32_t done = 0;
    if (!pf::write(writeHandle, stage.data(), frame, done)) return zhid::transferFailed(this);
    if (done < frame) return zhid::refuse(ZHID_ERROR_PARTIAL_WRITE);
    zhid::printLine("writeDataToHandle:\n");
  }
  return true;
}

// Each read delivers a whole report, its own ID in byte 0, so reportID is not sent.
bool ZUSBDevice::readDataByPackage(const std::uint8_t& /*reportID*/, std::uint8_t* destination,
                                   std::uint32_t packetSize, std::uint32_t count) {
  if (packetSize == 0 || packetSize == noFrame) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  const std::uint32_t frame = packetSize + 1;
  if (std::uint64_t{count} * frame > bufferSize) return zhid::refuse(ZHID_ERROR_BAD_LENGTH);
  if (!working) return zhid::refuse(ZHID_ERROR_NOT_RUNNING);
  if (zhid::reading::active(this)) return zhid::refuse(ZHID_ERROR_READING);

  std::uint8_t* area = recvBuffer.data();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* slot = area + std::size_t{i} * frame;
    std::memset(slot, 0, frame);  // a short read delivers zeros, not older bytes
    std::uint32_t done = 0;
    if (!pf::read(readHandle, slot, frame, done)) return zhid::transferFailed(this);
    zhid::printLine("readDataFromHandle:\n");
  }
  for (std::uint32_t i = 0; i < count; ++i)
    std::memcpy(destination + std::size_t{i} * packetSize, area + std::size_t{i} * frame + 1,
                packetSize);
  return true;
}

}  // namespace ZHID
