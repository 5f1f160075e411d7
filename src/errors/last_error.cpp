#include "errors/last_error.hpp"

#include "platform/platform.hpp"
#include "platform/threads.hpp"

namespace zhid {

void setLastError(std::uint32_t code) { platform::setThreadWord(code); }
std::uint32_t lastErrorCode() { return platform::threadWord(); }

std::string libraryErrorText(std::uint32_t code) {
  switch (code) {
    case ZHID_ERROR_NOT_RUNNING: return "The device is not running.";
    case ZHID_ERROR_RUNNING: return "The device is running; stop it first.";
    case ZHID_ERROR_BAD_LENGTH: return "A length does not fit the report or the staging buffer.";
    case ZHID_ERROR_NULL_POINTER: return "A required pointer is null.";
    case ZHID_ERROR_NO_MEMORY: return "Not enough memory.";
    case ZHID_ERROR_NOT_FOUND: return "No present HID interface matches.";
    case ZHID_ERROR_TIMEOUT: return "No report arrived within the timeout.";
    case ZHID_ERROR_BAD_ARGUMENT: return "An argument is outside its documented values.";
    case ZHID_ERROR_PARTIAL_WRITE: return "The device took only part of a frame.";
    case ZHID_ERROR_NO_SUCH_REPORT: return "The device has no such report or usage.";
    default: return {};
  }
}

std::string errorText(std::uint32_t code) {
  std::string text = libraryErrorText(code);
  return text.empty() ? platform::errorMessage(code) : text;
}

}  // namespace zhid
