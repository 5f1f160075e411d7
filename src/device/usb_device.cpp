// ZUSBDevice: finding, opening and closing one device.
#include <zhid/device.hpp>
#include <zhid/tools.hpp>

#include "boundary.hpp"
#include "console.hpp"
#include "discovery/device_info.hpp"
#include "discovery/discovery.hpp"
#include "errors/last_error.hpp"
#include "platform/platform.hpp"
#include "reports/device_reports.hpp"
#include "watch/presence.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace ZHID {

namespace pf = zhid::platform;

namespace {

std::string asciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

// Only a candidate by its attributes is queried further: the walk's lines come from the
// steps up to the attributes, so they stay the same.
// A running device refuses a find before its matchers are built, so the refusal allocates
// nothing.
bool refusesFind(const ZUSBDevice& device) {
  if (!device.isWork()) return false;
  zhid::printLine("initDevice : Device正在运行，请先停止Device!\n");
  zhid::refuse(ZHID_ERROR_RUNNING);
  return true;
}

bool findAndStartDevice(ZUSBDevice& device, const zhid::AttributeTest& candidate,
                        const std::function<bool(const ZHidDetail&)>& matches) {
  if (refusesFind(device)) return false;
  zhid::setLastError(0);  // so a walk that ran out of memory is told apart below
  std::optional<ZHidDetail> found = zhid::findDetail(candidate, matches);
  if (!found)
    return zhid::refuse(zhid::lastErrorCode() == ZHID_ERROR_NO_MEMORY ? ZHID_ERROR_NO_MEMORY
                                                                       : ZHID_ERROR_NOT_FOUND);
  device.setDeviceDetail(std::move(*found));
  zhid::printLine("Init Device:\n");
  device.printDetail();
  return device.startDevice();
}

}  // namespace

ZUSBDevice::ZUSBDevice()
    : writeHandle(pf::invalidHandle()),
      readHandle(pf::invalidHandle()),
      sendBuffer{},
      recvBuffer{},
      working(false) {
  zhid::printLine("+USBDevice\n");
}

ZUSBDevice::~ZUSBDevice() {
  zhid::printLine("~USBDevice\n");
  closeHandles();
}

std::uint8_t ZUSBDevice::reportId() const {
  // Devices whose feature reports carry only buttons number them all the same.
  return detail.capAbilitiesValue.empty() ? featureButtonReportId : zhid::reportIdOf(detail);
}

void ZUSBDevice::closeHandles() {
  if (writeHandle != pf::invalidHandle()) pf::close(writeHandle);
  if (readHandle != pf::invalidHandle()) pf::close(readHandle);
  writeHandle = pf::invalidHandle();
  readHandle = pf::invalidHandle();
  working = false;
  zhid::presence::untrack(this);
  zhid::reports::detach(this);
}

bool ZUSBDevice::findAndStart(const std::function<bool(const ZHidDetail&)>& matches) {
  return findAndStartDevice(*this, nullptr, matches);
}

bool ZUSBDevice::adoptAndStart(ZHidDetail found) {
  detail = std::move(found);
  zhid::printLine("Init Device:\n");
  printDetail();
  return startDevice();
}

bool ZUSBDevice::openPath(const std::string& path) {
  if (working) {
    zhid::printLine("initDevice : Device正在运行，请先停止Device!\n");
    return zhid::refuse(ZHID_ERROR_RUNNING);
  }
  // A failing platform step replaces this with its own code; an interface whose
  // preparsed data the parser rejects keeps it.
  zhid::setLastError(ZHID_ERROR_NOT_FOUND);
  return zhid::contained(false, [&] {
    ZHidDetail found;
    if (!zhid::getHidDetail(path, found)) return false;
    return adoptAndStart(std::move(found));
  });
}

bool ZUSBDevice::initDevice(std::uint16_t vendorID, std::uint16_t productID, std::uint16_t usage,
                            std::uint16_t usagePage, std::uint16_t featureReportLength) {
  if (refusesFind(*this)) return false;
  return zhid::contained(false, [&] {
    auto candidate = [&](const std::string&, const pf::Attributes& a) {
      return a.vendorID == vendorID && a.productID == productID;
    };
    return findAndStartDevice(*this, candidate, [&](const ZHidDetail& d) {
      const HIDP_CAPS& caps = d.capAbilities;
      return d.vendorID == vendorID && d.productID == productID && caps.Usage == usage &&
             caps.UsagePage == usagePage &&
             (featureReportLength == 0 || featureReportLength == caps.FeatureReportByteLength);
    });
  });
}

bool ZUSBDevice::initDevice3(const std::string& path) {
  if (refusesFind(*this)) return false;
  // Interface paths are case-insensitive and the setup service may hand out upper case.
  return zhid::contained(false, [&] {
    const std::string wanted = asciiLower(path);
    auto candidate = [&](const std::string& p, const pf::Attributes&) {
      return asciiLower(p) == wanted;
    };
    return findAndStartDevice(*this, candidate,
                              [&](const ZHidDetail& d) { return asciiLower(d.devicePath) == wanted; });
  });
}

bool ZUSBDevice::setDeviceDetail(ZHidDetail d) {
  if (working) {
    zhid::printLine("setDeviceDetail : Device正在运行，请先停止Device\n");
    return zhid::refuse(ZHID_ERROR_RUNNING);
  }
  detail = std::move(d);
  featureButtonReportId = 0;
  return true;
}

bool ZUSBDevice::startDevice() {
  if (working) return zhid::refuse(ZHID_ERROR_RUNNING);
  closeHandles();
  featureButtonReportId = 0;
  // Before the opens: a presence listener running now follows the device from before them.
  zhid::presence::track(this, detail.devicePath);
  writeHandle = pf::open(detail.devicePath, pf::accessSend, pf::flagsNormal);
  if (writeHandle == pf::invalidHandle()) {
    zhid::presence::untrack(this);
    zhid::printLine("error : CreateFile\n");
    zhid::printLine("打开写入句柄失败\n");
    return false;
  }
  readHandle = pf::open(detail.devicePath, pf::accessReceive, pf::flagsNormal);
  if (readHandle == pf::invalidHandle()) {
    // A failed start leaves nothing open: no transfer can go through half a device.
    closeHandles();
    zhid::printLine("error : CreateFile\n");
    zhid::printLine("打开读取句柄失败\n");
    return false;
  }
  if (detail.capAbilitiesValue.empty())
    featureButtonReportId =
        zhid::firstFeatureButtonReportId(writeHandle, detail.capAbilities.NumberFeatureButtonCaps)
            .value_or(0);
  // The per-ID lengths and the parser's data of the by-ID transfers and usage calls.
  zhid::reports::attach(this, writeHandle);
  working = true;
  return true;
}

bool ZUSBDevice::stopDevice() {
  closeHandles();
  return true;
}

bool ZUSBDevice::isWork() const { return working; }
bool ZUSBDevice::isPresent() const { return working && zhid::presence::present(this); }
HANDLE ZUSBDevice::getWriteHandle() const { return writeHandle; }
HANDLE ZUSBDevice::getReadHandle() const { return readHandle; }
void ZUSBDevice::printDetail() const { zhid::printHidDetail(detail); }

}  // namespace ZHID
