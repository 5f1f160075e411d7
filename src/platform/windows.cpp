// The platform operations over the real Windows services. The only source of the
// library that includes the platform's headers itself.
#include "platform/platform.hpp"

#include "errors/last_error.hpp"

#include <windows.h>
#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}
#include <hidclass.h>

#include <cstdlib>

namespace zhid::platform {

static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) <= sizeof(InterfaceData));
static_assert(alignof(SP_DEVICE_INTERFACE_DATA) <= alignof(InterfaceData));
static_assert(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) == detailPathOffset);
static_assert(accessSend == (FILE_GENERIC_READ | FILE_GENERIC_WRITE));
static_assert(accessReceive == GENERIC_READ && accessRaw == GENERIC_WRITE);
static_assert(flagsNormal == FILE_ATTRIBUTE_NORMAL && flagsOverlapped == FILE_FLAG_OVERLAPPED);
static_assert(IOCTL_HID_SET_FEATURE == 0x000B0191 && IOCTL_HID_GET_FEATURE == 0x000B0192);
static_assert(IOCTL_HID_SET_OUTPUT_REPORT == 0x000B0195 && IOCTL_HID_GET_INPUT_REPORT == 0x000B01A2);
static_assert(statusSuccess == static_cast<std::uint32_t>(HIDP_STATUS_SUCCESS));
static_assert(statusInvalidPreparsedData == static_cast<std::uint32_t>(HIDP_STATUS_INVALID_PREPARSED_DATA));

namespace {

GUID hidGuid() {
  GUID guid;
  HidD_GetHidGuid(&guid);
  return guid;
}

SP_DEVICE_INTERFACE_DATA* interfaceRecord(InterfaceData& data) {
  return reinterpret_cast<SP_DEVICE_INTERFACE_DATA*>(data.storage);
}

// Keeps the platform's code of the call that just failed as the thread's last error, and
// leaves it in the platform's own as well (thread-local storage may clear that).
bool failed() {
  const DWORD code = GetLastError();
  zhid::setLastError(code);
  SetLastError(code);
  return false;
}

bool checked(BOOL result) { return result != FALSE || failed(); }

// A report request straight to the class driver on a synchronous handle, as the HID
// service's report calls send it (a set's report in the input buffer, a get's in the
// output buffer): the same bytes and codes, without the event those calls may make for
// each request.
bool classRequest(Handle handle, DWORD code, void* in, std::uint32_t inLength, void* out,
                  std::uint32_t outLength) {
  DWORD returned = 0;
  return checked(DeviceIoControl(handle, code, in, inLength, out, outLength, &returned, nullptr));
}

}  // namespace

DeviceSet openHidInterfaces() {
  GUID guid = hidGuid();
  return SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

bool enumInterface(DeviceSet set, std::uint32_t index, InterfaceData& data) {
  GUID guid = hidGuid();
  SP_DEVICE_INTERFACE_DATA* record = interfaceRecord(data);
  *record = {};
  record->cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
  return SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, record) != FALSE;
}

std::uint32_t interfaceDetailSize(DeviceSet set, InterfaceData& data) {
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailA(set, interfaceRecord(data), nullptr, 0, &required, nullptr);
  return required;
}

std::uint32_t detailHeaderSize() { return sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A); }

bool interfaceDetail(DeviceSet set, InterfaceData& data, void* buffer, std::uint32_t size) {
  auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer);
  return checked(SetupDiGetDeviceInterfaceDetailA(set, interfaceRecord(data), detail, size,
                                                  nullptr, nullptr));
}

void closeHidInterfaces(DeviceSet set) { SetupDiDestroyDeviceInfoList(set); }

void* allocate(std::size_t size) {
  void* block = std::malloc(size);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    failed();
  }
  return block;
}
void release(void* block) { std::free(block); }

Handle open(const std::string& path, std::uint32_t access, std::uint32_t flags) {
  HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) failed();
  return handle;
}

void close(Handle handle) { CloseHandle(handle); }

bool getAttributes(Handle handle, Attributes& attributes) {
  HIDD_ATTRIBUTES record{};
  record.Size = sizeof(HIDD_ATTRIBUTES);
  if (!HidD_GetAttributes(handle, &record)) return failed();
  attributes.vendorID = record.VendorID;
  attributes.productID = record.ProductID;
  attributes.versionNumber = record.VersionNumber;
  return true;
}

bool getProductString(Handle handle, void* buffer, std::uint32_t bytes) {
  return checked(HidD_GetProductString(handle, buffer, bytes));
}

bool getPreparsedData(Handle handle, Preparsed& preparsed) {
  PHIDP_PREPARSED_DATA data = nullptr;
  if (!HidD_GetPreparsedData(handle, &data)) return failed();
  preparsed = data;
  return true;
}

void freePreparsedData(Preparsed preparsed) {
  HidD_FreePreparsedData(static_cast<PHIDP_PREPARSED_DATA>(preparsed));
}

std::uint32_t getCaps(Preparsed preparsed, HIDP_CAPS& caps) {
  return HidP_GetCaps(static_cast<PHIDP_PREPARSED_DATA>(preparsed), &caps);
}

std::uint32_t getFeatureValueCaps(Preparsed preparsed, HIDP_VALUE_CAPS* caps, std::uint16_t& length) {
  USHORT count = length;
  NTSTATUS status =
      HidP_GetValueCaps(HidP_Feature, caps, &count, static_cast<PHIDP_PREPARSED_DATA>(preparsed));
  length = count;
  return static_cast<std::uint32_t>(status);
}

bool setFeature(Handle handle, void* report, std::uint32_t length) {
  return classRequest(handle, IOCTL_HID_SET_FEATURE, report, length, nullptr, 0);
}

bool getFeature(Handle handle, void* report, std::uint32_t length) {
  return classRequest(handle, IOCTL_HID_GET_FEATURE, nullptr, 0, report, length);
}

bool setOutputReport(Handle handle, void* report, std::uint32_t length) {
  return classRequest(handle, IOCTL_HID_SET_OUTPUT_REPORT, report, length, nullptr, 0);
}

bool getInputReport(Handle handle, void* report, std::uint32_t length) {
  return classRequest(handle, IOCTL_HID_GET_INPUT_REPORT, nullptr, 0, report, length);
}

bool setFeatureAnyHandle(Handle handle, void* report, std::uint32_t length) {
  return checked(HidD_SetFeature(handle, report, length));
}

bool getFeatureAnyHandle(Handle handle, void* report, std::uint32_t length) {
  return checked(HidD_GetFeature(handle, report, length));
}

bool write(Handle handle, const void* data, std::uint32_t length, std::uint32_t& done) {
  DWORD count = done;
  BOOL ok = WriteFile(handle, data, length, &count, nullptr);
  if (!ok) failed();
  done = count;
  return ok != FALSE;
}

bool read(Handle handle, void* data, std::uint32_t length, std::uint32_t& done) {
  DWORD count = done;
  BOOL ok = ReadFile(handle, data, length, &count, nullptr);
  if (!ok) failed();
  done = count;
  return ok != FALSE;
}

std::uint32_t lastError() { return GetLastError(); }

std::string errorMessage(std::uint32_t code) {
  constexpr DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  WCHAR text[512];
  // English where the system has it, else its default language.
  DWORD length = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                text, 512, nullptr);
  if (length == 0) length = FormatMessageW(flags, nullptr, code, 0, text, 512, nullptr);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' '))
    --length;
  if (length == 0) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                        nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0)
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), bytes, nullptr,
                        nullptr);
  return utf8;
}

}  // namespace zhid::platform
