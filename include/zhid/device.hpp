// ZUSBDevice: one opened HID interface and its report and data transfers.
#pragma once

#include <zhid/detail.hpp>
#include <zhid/export.h>
#include <zhid/hid_types.h>
#include <zhid/layout.h>
#include <zhid/reports.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zhid {
struct DeviceInternals;
}  // namespace zhid

namespace ZHID {

// What a timed read ended with: a report (or all packets), no report within the timeout
// (nothing consumed, the device still usable), or a failure (see ZHIDTools::lastErrorCode).
enum class ZReadResult : int { failed = -1, timedOut = 0, data = 1 };

// Finds its device by identifiers or by path, opens a send and a receive handle on it
// and stages the reads' reports in a fixed receive buffer; not copyable.
// Threads: every read (readData*, the timed reads) is the receive side and uses the
// receive handle; every other transfer (the writes, timed writes, feature, output and
// input report calls) is the send side, uses the send handle and stages on the caller's
// stack. One thread may read while any number of threads send; two threads must not
// read at once (a read beside background reading is refused). Lifecycle calls (find,
// openPath, setDeviceDetail, start, stop, destruction) only while no other call on the
// object is in progress. Error codes are per thread. A timed call's cancel reaches no
// other call.
// Every operation reports failure as false and throws nothing: an allocation that fails
// inside the library (a find's walk, a report-ID frame) makes the operation return false.
// After a failure ZHIDTools::lastErrorCode() tells why.
class ZHID_API ZUSBDevice {
 public:
  static constexpr std::uint32_t bufferSize = 2048;

  ZUSBDevice();
  ~ZUSBDevice();
  ZUSBDevice(const ZUSBDevice&) = delete;
  ZUSBDevice& operator=(const ZUSBDevice&) = delete;

  // Lifecycle.
  bool initDevice(std::uint16_t vendorID, std::uint16_t productID, std::uint16_t usage,
                  std::uint16_t usagePage, std::uint16_t featureReportLength);
  bool initDevice3(const std::string& path);  // paths compare without regard to ASCII case
  bool setDeviceDetail(ZHidDetail detail);
  // A copy of the detail, made in the caller's code (an allocation failure there is the
  // caller's own bad_alloc, as for any copy of a ZHidDetail).
  ZHidDetail getDeviceDetail() const { return detail; }
  bool startDevice();
  bool stopDevice();
  bool isWork() const;
  // Whether the running device is still there: false once its interface was found
  // removed (and staying so, even if it comes back), and while not running. A start
  // costs nothing for it: the first query starts a thread of the library's that takes
  // the removal notifications (while any object runs; it ends with the last stop) and
  // asks the setup service once whether the interface is still listed; later queries
  // read the notifications. No device I/O, no console lines; a transfer on a removed
  // device fails as before.
  bool isPresent() const;
  HANDLE getWriteHandle() const;
  HANDLE getReadHandle() const;
  void printDetail() const;
  // Opens the interface at path directly: one query of that interface instead of a walk
  // over all of them, then the same detail, "Init Device:" line, dump and handles as
  // initDevice3. The detail keeps path as given. Refused while running, as initDevice3.
  bool openPath(const std::string& path);

  // The device's strings in full UTF-8, read through a query handle on the detail's
  // path, running or not; empty when the device lacks one or cannot be opened.
  std::string getManufacturerString() const;
  std::string getProductString() const;
  std::string getSerialNumberString() const;
  // The report layout of the interface at the detail's path (see layout.h).
  bool getLayout(ZHidLayout& layout) const;

  // The rebuilt report descriptor, the reports per type and ID and their fields of the
  // interface at the detail's path, running or not (see reports.h; records filled as the
  // flat getReports and getReportFields fill them). Empty, or false, when the interface
  // cannot be opened or parsed or memory runs out. Print nothing.
  std::vector<std::uint8_t> getReportDescriptor() const;
  bool getReports(std::vector<ZHidReport>& reports) const;
  bool getReportFields(std::vector<ZHidReportField>& fields) const;

  // Reports of any ID with explicit lengths, as the flat setFeatureReport,
  // getFeatureReport, writeOutputReport and readReportTimeout: lengths count the ID byte,
  // an ID the device lacks is refused with ZHID_ERROR_NO_SUCH_REPORT, a payload longer
  // than its report with ZHID_ERROR_BAD_LENGTH, and the gets and the read write nothing
  // past capacity. The per-ID lengths are read when the device starts. No allocation.
  // The feature and output calls are send-side, readReportTimeout a read (see Threads);
  // the usage calls below touch only the host's buffer and may run on any thread.
  bool setFeatureReport(std::uint8_t reportID, const std::uint8_t* data, std::uint32_t length);
  bool getFeatureReport(std::uint8_t reportID, std::uint8_t* buffer, std::uint32_t capacity,
                        std::uint32_t& length);
  bool writeOutputReport(std::uint8_t reportID, const std::uint8_t* data, std::uint32_t length);
  ZReadResult readReportTimeout(std::uint8_t* buffer, std::uint32_t capacity, std::uint8_t& reportID,
                                std::uint32_t& length, std::uint32_t timeoutMs);
  // The length of report reportID of reportType (ZHID_REPORT_*), ID byte counted; 0 when
  // the device has none or is not running.
  std::uint32_t reportLength(std::uint8_t reportType, std::uint8_t reportID) const;

  // Reports in the host's buffer through the parser's report calls, as the flat
  // initializeReport, get/setUsageValue, get/setScaledUsageValue, getUsages, setUsages
  // and unsetUsages; a running device.
  bool initializeReport(std::uint8_t reportType, std::uint8_t reportID, std::uint8_t* buffer,
                        std::uint32_t capacity, std::uint32_t& length) const;
  bool getUsageValue(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                     std::uint16_t usage, const std::uint8_t* report, std::uint32_t length,
                     std::int64_t& value) const;
  bool setUsageValue(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                     std::uint16_t usage, std::int64_t value, std::uint8_t* report,
                     std::uint32_t length) const;
  bool getScaledUsageValue(std::uint8_t reportType, std::uint16_t usagePage,
                           std::uint16_t linkCollection, std::uint16_t usage,
                           const std::uint8_t* report, std::uint32_t length,
                           std::int32_t& value) const;
  bool setScaledUsageValue(std::uint8_t reportType, std::uint16_t usagePage,
                           std::uint16_t linkCollection, std::uint16_t usage, std::int32_t value,
                           std::uint8_t* report, std::uint32_t length) const;
  // The pressed buttons of usagePage, in the parser's order.
  bool getUsages(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                 const std::uint8_t* report, std::uint32_t length,
                 std::vector<std::uint16_t>& usages) const;
  bool setUsages(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                 const std::vector<std::uint16_t>& usages, std::uint8_t* report,
                 std::uint32_t length) const;
  bool unsetUsages(std::uint8_t reportType, std::uint16_t usagePage, std::uint16_t linkCollection,
                   const std::vector<std::uint16_t>& usages, std::uint8_t* report,
                   std::uint32_t length) const;

  // The device's report ID, which the feature, framed and packaged transfers put in
  // byte 0: that of the detail's first feature value capability; where the detail has
  // none, that of the device's first feature button capability, read when it starts;
  // otherwise 0.
  //
  // Report transfers through the HID service's report calls; byte 0 is the report ID.
  bool sendFeature(const std::uint8_t* data, std::uint32_t length);
  bool readFeature(std::uint8_t* destination);  // delivers FeatureReportByteLength - 1 bytes
  // A payload longer than the report is cut to it; at most 2047 bytes are accepted.
  bool sendOutputReport(const std::uint8_t& reportID, const std::uint8_t* data, std::uint32_t length);
  // Delivers InputReportByteLength bytes, report ID first; length must be at least that.
  bool readInputReport(const std::uint8_t& reportID, std::uint8_t* destination, std::uint32_t length);

  // Data transfers through plain writes on the send handle and reads on the receive one.
  // No transfer allocates memory, except where a frame cannot live in a staging buffer:
  // the report-ID-framed ones when length + 1 exceeds bufferSize.
  // Counts are the platform's, passed through even after a failed call.
  bool writeData(const std::uint8_t* data, std::uint32_t length, std::uint32_t& written);
  bool readData(std::uint8_t* destination, std::uint32_t length, std::uint32_t& read);
  bool writeDataByReportId(const std::uint8_t* data, std::uint32_t length, std::uint32_t& written);
  bool readDataByReportId(std::uint8_t* destination, std::uint32_t length, std::uint32_t& read);
  // Packages: each packet is a frame of packetSize + 1 bytes, report ID first, staged in a
  // 2048-byte area; a frame or a packing beyond it, or a frame longer than the output
  // report (where the detail gives its length), is refused before anything is written
  // (ZHID_ERROR_BAD_LENGTH). A frame the platform takes in part fails the call with
  // ZHID_ERROR_PARTIAL_WRITE; the frames before it went out. A stopped object refuses
  // both directions with ZHID_ERROR_NOT_RUNNING.
  bool writeDataByPackage(const std::uint8_t* data, std::uint32_t total, std::uint32_t packetSize);
  bool readDataByPackage(std::uint8_t* destination, std::uint32_t packetSize, std::uint32_t count);

  // The framed and packaged transfers with the report ID given first instead of the
  // device's own. Reads drop byte 0 of each report whatever it holds, as above.
  bool writeDataByReportId(const std::uint8_t& reportID, const std::uint8_t* data,
                           std::uint32_t length, std::uint32_t& written);
  bool readDataByReportId(const std::uint8_t& reportID, std::uint8_t* destination,
                          std::uint32_t length, std::uint32_t& read);
  bool writeDataByPackage(const std::uint8_t& reportID, const std::uint8_t* data,
                          std::uint32_t total, std::uint32_t packetSize);
  bool readDataByPackage(const std::uint8_t& reportID, std::uint8_t* destination,
                         std::uint32_t packetSize, std::uint32_t count);

  // Reads with a timeout in milliseconds: as readData, readDataByReportId and
  // readDataByPackage, but waiting at most timeoutMs for a report (0: take only one that
  // is already there; 0xFFFFFFFF: no limit). A report that arrives as the timeout fires is
  // delivered by this call or left for the next read, never lost or split. On timedOut
  // read is 0. The package read waits up to timeoutMs for each packet: timedOut when the
  // first does not come (nothing consumed); a later one that does not come fails the call
  // with ZHID_ERROR_TIMEOUT and, as any failed package read, delivers nothing.
  ZReadResult readDataTimeout(std::uint8_t* destination, std::uint32_t length, std::uint32_t& read,
                              std::uint32_t timeoutMs);
  ZReadResult readDataByReportIdTimeout(std::uint8_t* destination, std::uint32_t length,
                                        std::uint32_t& read, std::uint32_t timeoutMs);
  ZReadResult readDataByPackageTimeout(std::uint8_t* destination, std::uint32_t packetSize,
                                       std::uint32_t count, std::uint32_t timeoutMs);

  // Writes with a timeout in milliseconds: as writeData and as writeDataByReportId with
  // the given ID, but waiting at most timeoutMs for the device to take the report
  // (0xFFFFFFFF: no limit; 0 gives up unless it is taken at once). data: written holds
  // the platform's count. timedOut: the device did not take the report in time and it
  // was withdrawn: nothing was written, written is 0, ZHID_ERROR_TIMEOUT, the device
  // still usable. failed: as writeData.
  ZReadResult writeDataTimeout(const std::uint8_t* data, std::uint32_t length,
                               std::uint32_t& written, std::uint32_t timeoutMs);
  ZReadResult writeDataByReportIdTimeout(const std::uint8_t& reportID, const std::uint8_t* data,
                                         std::uint32_t length, std::uint32_t& written,
                                         std::uint32_t timeoutMs);

  // The number of input reports the HID stack keeps for the receive handle: its input
  // ring, 32 when opened. Reports the device sends wait there until a read takes them;
  // when the host reads more slowly than they come and the ring is full, the stack drops
  // the oldest report for each new one, silently: the reads then see only the newest
  // count reports. The stack takes counts of 2 to 512 (Windows; outside, the platform's
  // error 87). On failure the platform's code (ZHID_ERROR_DEVICE_REMOVED for a device
  // gone), or ZHID_ERROR_NOT_RUNNING for an object not running. Print nothing.
  bool getInputBufferCount(std::uint32_t& count) const;
  bool setInputBufferCount(std::uint32_t count);

  // Background reading. A thread of the library's reads input reports on the receive
  // handle and calls callback once per report, in arrival order, with the whole report
  // as read, report ID first (InputReportByteLength bytes, fewer if the platform gave
  // fewer), valid during the call only. When the reading ends by itself (the device
  // removed, a read failed), one last call with report null and length 0 tells it; on
  // that thread ZHIDTools::lastErrorCode() then gives the reason (ZHID_ERROR_DEVICE_REMOVED
  // for a removal). Prints no console lines. The reading is the object's reader: a read
  // of any form meanwhile (the callback's own included) fails with ZHID_ERROR_READING;
  // sends, writes and the other transfers may run.
  // False, with its code, for an empty callback (or no memory to keep it:
  // ZHID_ERROR_NULL_POINTER), a device not running (ZHID_ERROR_NOT_RUNNING) or without
  // input reports (ZHID_ERROR_BAD_LENGTH), a reading already running (ZHID_ERROR_READING),
  // or no thread or memory (ZHID_ERROR_NO_MEMORY). An exception of the callback is caught
  // here, in the host's own code: it ends the reading (no further call, not even the
  // last one) and readingFailure() keeps it. Defined here so that the host's compiler
  // builds it; the DLL never sees the callback's exceptions.
  using InputCallback = std::function<void(const std::uint8_t* report, std::uint32_t length)>;
  bool startReading(InputCallback callback) noexcept {
    InputState* state = callback ? new (std::nothrow) InputState{std::move(callback), {}, {false}} : nullptr;
    if (state == nullptr) return startReadingWith(nullptr, nullptr, nullptr);
    return startReadingWith(&InputState::deliver, &InputState::release, state);
  }
  // Ends the reading. From any other thread it waits for a call in progress and for the
  // library's thread to end; no call comes after it returns. From inside the callback it
  // returns at once, and that call is the last. stopDevice and the destructor stop the
  // reading first. A report that completed a read as the stop came is still delivered,
  // before this returns; every other report stays for the next read. Always true.
  bool stopReading();
  // True from a successful start until stopReading, the end by itself or a throwing
  // callback.
  bool isReading() const;
  // The exception that ended the reading, or null. Kept until the next startReading or
  // the object's destruction.
  std::exception_ptr readingFailure() const noexcept {
    const auto* state = static_cast<const InputState*>(readingContext(&InputState::release));
    return state != nullptr && state->thrown.load(std::memory_order_acquire) ? state->error : nullptr;
  }

  // What the DLL's reading calls on its thread: deliver per report (null, 0 at the end by
  // itself), returning whether the reading goes on, and release once, when no call can
  // come any more (also when the reading did not start). Neither may throw.
  using InputDeliver = bool (*)(const std::uint8_t* report, std::uint32_t length, void* context);
  using InputRelease = void (*)(void* context);
  // The DLL's reading behind startReading; releases context itself when it fails.
  bool startReadingWith(InputDeliver deliver, InputRelease release, void* context);
  // The context of the last reading, kept until the next start or the destruction, when
  // it was started with owner as its release; null otherwise.
  void* readingContext(InputRelease owner) const;

 private:
  // The host's side of a reading, owned by the reading until it releases it.
  struct InputState {
    InputCallback callback;
    std::exception_ptr error;
    std::atomic<bool> thrown;

    static bool deliver(const std::uint8_t* report, std::uint32_t length, void* context) {
      InputState& state = *static_cast<InputState*>(context);
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
      try {
        state.callback(report, length);
      } catch (...) {
        state.error = std::current_exception();
        state.thrown.store(true, std::memory_order_release);
        return false;
      }
#else  // a host built without exceptions has nothing to carry
      state.callback(report, length);
#endif
      return true;
    }
    static void release(void* context) { delete static_cast<InputState*>(context); }
  };

  friend struct zhid::DeviceInternals;  // the flat interface reads the detail in place

  bool findAndStart(const std::function<bool(const ZHidDetail&)>& matches);
  bool adoptAndStart(ZHidDetail found);
  std::uint8_t reportId() const;
  void closeHandles();

  ZHidDetail detail;
  HANDLE writeHandle;
  HANDLE readHandle;
  // Unused since send-side calls stage on their caller's stack; kept for the layout.
  std::array<std::uint8_t, bufferSize> sendBuffer;
  std::array<std::uint8_t, bufferSize> recvBuffer;
  bool working;
  // The report ID of the first feature button capability, read at start; the device's
  // report ID where the detail has no feature value capability. Fits the padding after
  // working, so the object's size is unchanged.
  std::uint8_t featureButtonReportId = 0;
};

}  // namespace ZHID
