// The platform operations the library uses: the device-setup, HID and file services,
// one function each. The library links exactly one implementation: the Windows one in
// this folder, or the simulated one of the tests.
//
// Error contract: an operation that fails records the platform's last-error code as the
// thread's last error (zhid::setLastError) before it returns, so nothing the caller does
// afterwards (console lines, clean-up) can replace it. The end of an enumeration and the
// absence of a device-information set are not recorded: they are no failure of a call.
#pragma once

#include <zhid/hid_types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zhid::platform {

using Handle = void*;
using DeviceSet = void*;   // a device-information set of HID interfaces
using Preparsed = void*;   // the HID parser's preparsed data

inline Handle invalidHandle() { return reinterpret_cast<Handle>(static_cast<std::intptr_t>(-1)); }

// Access rights and flags of the platform's file service, by value.
constexpr std::uint32_t accessQuery = 0;
constexpr std::uint32_t accessSend = 0x0012019F;     // FILE_GENERIC_READ | FILE_GENERIC_WRITE
constexpr std::uint32_t accessReceive = 0x80000000;  // GENERIC_READ
constexpr std::uint32_t accessRaw = 0x40000000;      // GENERIC_WRITE
constexpr std::uint32_t flagsNone = 0;
constexpr std::uint32_t flagsNormal = 0x00000080;      // FILE_ATTRIBUTE_NORMAL
constexpr std::uint32_t flagsOverlapped = 0x40000000;  // FILE_FLAG_OVERLAPPED

constexpr std::uint32_t statusSuccess = 0x00110000;  // the HID parser's
constexpr std::uint32_t statusInvalidPreparsedData = 0xC0110001;

// Room for the setup service's interface record (28 bytes on 32-bit, 32 on 64-bit).
struct InterfaceData {
  alignas(8) unsigned char storage[32];
};

// Discovery. openHidInterfaces gives invalidHandle() when no set is obtained.
DeviceSet openHidInterfaces();
// False past the last interface (lastError() then gives errorNoMoreItems) or on failure.
bool enumInterface(DeviceSet set, std::uint32_t index, InterfaceData& data);
constexpr std::uint32_t errorNoMoreItems = 259;  // ERROR_NO_MORE_ITEMS
// The size the interface's detail record needs, 0 when none is reported.
std::uint32_t interfaceDetailSize(DeviceSet set, InterfaceData& data);
// The fixed part of the detail record, which its leading size field must hold.
std::uint32_t detailHeaderSize();
// The NUL-terminated path follows the 4-byte size field.
constexpr std::size_t detailPathOffset = 4;
bool interfaceDetail(DeviceSet set, InterfaceData& data, void* buffer, std::uint32_t size);
void closeHidInterfaces(DeviceSet set);
// The detail buffer's memory; null when none is left.
void* allocate(std::size_t size);
void release(void* block);

// Opening and querying. Both share modes, open-existing; invalidHandle() on failure.
Handle open(const std::string& path, std::uint32_t access, std::uint32_t flags);
void close(Handle handle);

struct Attributes {
  std::uint16_t vendorID = 0;
  std::uint16_t productID = 0;
  std::uint16_t versionNumber = 0;
};
bool getAttributes(Handle handle, Attributes& attributes);
bool getProductString(Handle handle, void* buffer, std::uint32_t bytes);
bool getPreparsedData(Handle handle, Preparsed& preparsed);
void freePreparsedData(Preparsed preparsed);
std::uint32_t getCaps(Preparsed preparsed, HIDP_CAPS& caps);
// length: in, capacity of caps; out, the parser's count. Returns the parser's status.
std::uint32_t getFeatureValueCaps(Preparsed preparsed, HIDP_VALUE_CAPS* caps, std::uint16_t& length);

// Report transfers on a handle opened without flagsOverlapped (a device object's): each is
// one request of the HID class driver, waited for within the call, nothing created for it.
// report holds the whole report, its ID in byte 0; a get fills it. False with the
// request's code (the same as the HID service's own report call gives) on failure, the
// report then unspecified for a get. An overlapped handle is not allowed here.
bool setFeature(Handle handle, void* report, std::uint32_t length);
bool getFeature(Handle handle, void* report, std::uint32_t length);
bool setOutputReport(Handle handle, void* report, std::uint32_t length);
bool getInputReport(Handle handle, void* report, std::uint32_t length);
// The feature transfers on a handle of any opening, overlapped included (a host's raw
// handle): through the HID service's calls, which wait for the request themselves.
// Results and codes as above.
bool setFeatureAnyHandle(Handle handle, void* report, std::uint32_t length);
bool getFeatureAnyHandle(Handle handle, void* report, std::uint32_t length);
bool write(Handle handle, const void* data, std::uint32_t length, std::uint32_t& done);
bool read(Handle handle, void* data, std::uint32_t length, std::uint32_t& done);
std::uint32_t lastError();

// The platform's message for an error code, UTF-8, in English where the system has it,
// without a trailing line break; empty when the platform has none. Records nothing.
std::string errorMessage(std::uint32_t code);

}  // namespace zhid::platform
