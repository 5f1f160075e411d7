// The flat interface's timed read and writes and last-error queries.
#include <zhid/device.hpp>
#include <zhid/zhid.h>

#include "boundary.hpp"
#include "errors/last_error.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The number of bytes of text that fit capacity - 1 without splitting a UTF-8 sequence.
std::size_t fitting(const std::string& text, std::uint32_t capacity) {
  std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// A timed write of the flat interface: the count is stored unless the call failed.
template <typename Write>
int timedWrite(ZHidDevice* device, uint32_t* written, Write write) {
  if (device == nullptr) {
    zhid::setLastError(ZHID_ERROR_NULL_POINTER);
    return ZHID_READ_FAILED;
  }
  std::uint32_t count = 0;
  const ZHID::ZReadResult result = zhid::contained(
      ZHID::ZReadResult::failed, [&] { return write(*reinterpret_cast<ZHID::ZUSBDevice*>(device), count); });
  if (result != ZHID::ZReadResult::failed && written != nullptr) *written = count;
  return static_cast<int>(result);
}

}  // namespace

extern "C" {

int ZHID_CALL readDataTimeout(ZHidDevice* device, uint8_t* buffer, uint32_t length, uint32_t* read,
                              uint32_t timeoutMs) {
  if (device == nullptr) {
    zhid::setLastError(ZHID_ERROR_NULL_POINTER);
    return ZHID_READ_FAILED;
  }
  std::uint32_t count = 0;
  const ZHID::ZReadResult result = zhid::contained(ZHID::ZReadResult::failed, [&] {
    return reinterpret_cast<ZHID::ZUSBDevice*>(device)->readDataTimeout(buffer, length, count,
                                                                        timeoutMs);
  });
  if (result != ZHID::ZReadResult::failed && read != nullptr) *read = count;
  return static_cast<int>(result);
}

int ZHID_CALL writeDataTimeout(ZHidDevice* device, const uint8_t* data, uint32_t length,
                               uint32_t* written, uint32_t timeoutMs) {
  return timedWrite(device, written, [&](ZHID::ZUSBDevice& object, std::uint32_t& count) {
    return object.writeDataTimeout(data, length, count, timeoutMs);
  });
}

int ZHID_CALL writeDataByReportIdTimeout(ZHidDevice* device, uint8_t reportID, const uint8_t* data,
                                         uint32_t length, uint32_t* written, uint32_t timeoutMs) {
  return timedWrite(device, written, [&](ZHID::ZUSBDevice& object, std::uint32_t& count) {
    return object.writeDataByReportIdTimeout(reportID, data, length, count, timeoutMs);
  });
}

uint32_t ZHID_CALL getLastErrorCode(void) { return zhid::lastErrorCode(); }

uint32_t ZHID_CALL getLastErrorText(char* buffer, uint32_t capacity) {
  // No memory for the text gives none; the code stays the one asked about.
  const std::uint32_t code = zhid::lastErrorCode();
  std::string text = zhid::contained(std::string(), [&] { return zhid::errorText(code); });
  zhid::setLastError(code);
  if (buffer != nullptr && capacity != 0) {
    const std::size_t n = fitting(text, capacity);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<uint32_t>(text.size());
}

}  // extern "C"
