/*
 * Runs the library's platform calls against one global World of scripted devices and keeps the
 * counts and records that tests check afterwards. A walk hands out device indexes, while an open
 * handle is resolved afresh at each use, from its open record to a path and from the path to a
 * device. Failable operations report to injected() whether or not a fault is set, so a test can
 * pick a single call by its number. Reports sent or requested pass through transfer(), which
 * records them before any fault is applied; plain reads keep their own, similar path.
 */
#include "sim_platform.hpp"

#include "platform/timed_read.hpp"

#include "errors/last_error.hpp"
#include "sim_notifications.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace sim {

namespace pf = zhid::platform;

namespace {

// Nothing in this file locks it, so threads that share it have to take turns by other means, such
// as HeldWorld.
World theWorld;

constexpr std::uint32_t statusSuccess = 0x00110000;
constexpr std::uint32_t statusBufferTooSmall = 0xC0110007;

// Only ever compared, never dereferenced. All sets share this one value, so setsOpen, not the
// token, tells how many are open.
void* const deviceSetToken = reinterpret_cast<void*>(0x5E7);

// Built from the position in opens: the first open gets 0x1000, the third 0x1002. Failed opens
// take a position too, so no two opens of one World share a handle.
Handle handleFor(std::size_t openIndex) { return reinterpret_cast<Handle>(0x1000 + openIndex); }

// Folds only A to Z, independent of the locale; other bytes have to match exactly.
bool samePath(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Failed and closed opens don't match, which makes a closed handle as invalid as an unknown one.
// The pointer goes stale when the next open() grows the vector.
Open* openOf(Handle handle) {
  for (Open& open : theWorld.opens)
    if (open.ok && !open.closed && open.handle == handle) return &open;
  return nullptr;
}

}  // namespace

// As the platform does: the code is the thread's last error from the failing step on.
bool fail(std::uint32_t code) {
  // Two copies are kept: lastError() answers from the World's, and the library's own record gets
  // the other. The constant false lets a caller fail and return in one statement.
  theWorld.lastError = code;
  zhid::setLastError(code);
  return false;
}

// The count goes up before the comparison, so the first call is number 1 and a failCall of 0
// matches none. With failCall 3, calls one and two proceed, the third fails with errorInjected and
// the fourth proceeds again. A traced run names the failing call too.
bool injected(const char* name) {
  ++theWorld.calls;
  if (theWorld.traceCalls) theWorld.callTrace.push_back(name);
  if (theWorld.calls != theWorld.failCall) return false;
  fail(errorInjected);
  return true;
}

// The device is looked up by path each time, so once it is removed from devices its still open
// handles resolve to null. If two devices share a path, the first one answers. Don't keep the
// pointer across a change of the device list.
Device* deviceOf(Handle handle) {
  Open* open = openOf(handle);
  if (open == nullptr) return nullptr;
  for (Device& device : theWorld.devices)
    if (samePath(device.path, open->path)) return &device;
  return nullptr;
}

namespace {

std::uint32_t indexOf(const pf::InterfaceData& data) {
  std::uint32_t index;
  std::memcpy(&index, data.storage, sizeof index);
  return index;
}

// The index is checked again here because the list may have shrunk since enumInterface() stored
// it.
Device* interfaceDevice(pf::DeviceSet set, const pf::InterfaceData& data) {
  if (set != deviceSetToken) return nullptr;
  std::uint32_t index = indexOf(data);
  return index < theWorld.devices.size() ? &theWorld.devices[index] : nullptr;
}

// The 1 is for the path's terminator, which interfaceDetail() copies as well.
std::uint32_t requiredDetailSize(const Device& device) {
  return static_cast<std::uint32_t>(pf::detailPathOffset + device.path.size() + 1);
}

// These are the names under which transfers appear in callTrace.
const char* opName(Op op) {
  switch (op) {
    case Op::setFeature: return "setFeature";
    case Op::getFeature: return "getFeature";
    case Op::setOutputReport: return "setOutputReport";
    case Op::getInputReport: return "getInputReport";
    case Op::write: return "write";
    case Op::read: return "read";
    case Op::readTimed: return "readTimed";
    case Op::writeTimed: return "writeTimed";
  }
  return "?";
}

// Records a transfer and finds its device, or fails it as the platform would.
Device* transfer(Op op, Handle handle, const void* bytes, std::uint32_t length) {
  const auto* first = static_cast<const std::uint8_t*>(bytes);
  // Recorded ahead of every check, so a transfer that then fails is still in the list. For a get,
  // this keeps the request as it was before reply() writes over the buffer.
  if (theWorld.keepRecords)
    theWorld.transfers.push_back({op, handle, std::vector<std::uint8_t>(first, first + length)});
  if (injected(opName(op))) return nullptr;
  Device* device = deviceOf(handle);
  if (device == nullptr) {
    fail(errorInvalidHandle);
    return nullptr;
  }
  if (device->failing.count(op)) {
    fail(device->errorCode);
    return nullptr;
  }
  return device;
}

// Overwrites only the part of the report that the scripted answer covers. A 3-byte answer to an
// 8-byte request leaves the last five bytes as the caller set them, a longer answer is cut to
// length, and an empty one succeeds without touching the report.
bool reply(Op op, Handle handle, void* report, std::uint32_t length, bool feature) {
  Device* device = transfer(op, handle, report, length);
  if (device == nullptr) return false;
  const std::vector<std::uint8_t>& answer = feature ? device->featureReply : device->inputReply;
  const std::size_t n = std::min<std::size_t>(answer.size(), length);
  // An empty vector may give a null data(), which memcpy must not be handed even for zero bytes.
  if (n != 0) std::memcpy(report, answer.data(), n);
  return true;
}

}  // namespace

// Opens are never removed from the list, so failed and closed ones have to be filtered out here.
int World::openHandles() const {
  return static_cast<int>(std::count_if(opens.begin(), opens.end(),
                                        [](const Open& o) { return o.ok && !o.closed; }));
}

// Includes opens that have since been closed. The result is a copy and stays valid through later
// opens.
std::vector<Open> World::successfulOpens() const {
  std::vector<Open> result;
  std::copy_if(opens.begin(), opens.end(), std::back_inserter(result),
               [](const Open& o) { return o.ok; });
  return result;
}

std::vector<Transfer> World::transfersOf(Op op) const {
  std::vector<Transfer> result;
  std::copy_if(transfers.begin(), transfers.end(), std::back_inserter(result),
               [op](const Transfer& t) { return t.op == op; });
  return result;
}

World& world() { return theWorld; }
void reset() {
  // Everything from the previous World ends here: pointers to its devices dangle, and preparsed
  // data with them. Handle numbers start over at 0x1000, so a handle kept from before could match
  // a new open.
  theWorld = World{};
  resetNotifications();
}

// What isn't set here keeps its default: no faults, writes that succeed, and no scripted reads, so
// a read fails until the test queues one.
Device device(std::string path, std::uint16_t vendorID, std::uint16_t productID,
              std::uint16_t usage, std::uint16_t usagePage, std::uint16_t featureLength,
              std::uint16_t inputLength, std::uint16_t outputLength) {
  Device d;
  d.path = std::move(path);
  d.attributes = {vendorID, productID, 0x0100};
  d.caps.Usage = usage;
  d.caps.UsagePage = usagePage;
  d.caps.FeatureReportByteLength = featureLength;
  d.caps.InputReportByteLength = inputLength;
  d.caps.OutputReportByteLength = outputLength;
  return d;
}

HIDP_VALUE_CAPS valueCap(std::uint8_t reportID) {
  HIDP_VALUE_CAPS cap{};
  cap.ReportID = reportID;
  cap.UsagePage = 0xFF00;
  return cap;
}

// Each char becomes one unit without any UTF-8 decoding, hence ASCII only.
std::vector<std::uint16_t> units(const std::string& ascii) {
  return std::vector<std::uint16_t>(ascii.begin(), ascii.end());
}

}  // namespace sim

// The platform operations, as the library links them.
namespace zhid::platform {

using sim::theWorld;

DeviceSet openHidInterfaces() {
  // injected() stands first so that the call is counted even when failDeviceSet is on.
  if (sim::injected("openHidInterfaces") || theWorld.failDeviceSet) return invalidHandle();
  // setsOpen falls again on closing and shows sets left open; setsMade only grows.
  ++theWorld.setsOpen;
  ++theWorld.setsMade;
  return sim::deviceSetToken;
}

bool enumInterface(DeviceSet set, std::uint32_t index, InterfaceData& data) {
  // The call that finds the end is counted too: a full walk over two devices makes three of these.
  if (sim::injected("enumInterface")) return false;
  if (set != sim::deviceSetToken) return false;
  if (index >= theWorld.devices.size()) {
    theWorld.lastError = errorNoMoreItems;  // the platform's code only: the end is no failure
    return false;
  }
  // Only the index is stored; the detail calls look the device up from it.
  std::memcpy(data.storage, &index, sizeof index);
  return true;
}

std::uint32_t interfaceDetailSize(DeviceSet set, InterfaceData& data) {
  if (sim::injected("interfaceDetailSize")) return 0;
  sim::Device* device = sim::interfaceDevice(set, data);
  if (device == nullptr || device->failDetailSize) return 0;
  // Never zero, as the terminator is counted, which leaves 0 free to mean failure.
  return sim::requiredDetailSize(*device);
}

// Depends on the pointer width, so a caller must take the value from here for the size field that
// interfaceDetail() checks.
std::uint32_t detailHeaderSize() { return sizeof(void*) == 4 ? 5 : 8; }

bool interfaceDetail(DeviceSet set, InterfaceData& data, void* buffer, std::uint32_t size) {
  if (sim::injected("interfaceDetail")) return false;
  sim::Device* device = sim::interfaceDevice(set, data);
  if (device == nullptr) return sim::fail(sim::errorInvalidHandle);
  if (device->failDetailFetch) return sim::fail(device->errorCode);
  // The caller has to fill in this leading field before the call; the path is written behind it,
  // at detailPathOffset.
  std::uint32_t sizeField;
  std::memcpy(&sizeField, buffer, sizeof sizeField);
  // The real service insists on the fixed part's size and on room for the path.
  if (sizeField != detailHeaderSize() || size < sim::requiredDetailSize(*device)) {
    return sim::fail(sim::errorInvalidUserBuffer);
  }
  std::memcpy(static_cast<char*>(buffer) + detailPathOffset, device->path.c_str(),
              device->path.size() + 1);
  return true;
}

void closeHidInterfaces(DeviceSet set) {
  if (set == sim::deviceSetToken) --theWorld.setsOpen;
}

void* allocate(std::size_t size) {
  // failCall fails one chosen allocation, failAllocation all of them. The block comes from malloc,
  // so an AllocationCeiling has no effect on it.
  if (sim::injected("allocate")) return nullptr;
  if (theWorld.failAllocation) {
    sim::fail(sim::errorNotEnoughMemory);
    return nullptr;
  }
  ++theWorld.blocksHeld;
  return std::malloc(size);
}

void release(void* block) {
  // Returns before the count, so releasing the null of a failed allocate() doesn't unbalance
  // blocksHeld.
  if (block == nullptr) return;
  --theWorld.blocksHeld;
  std::free(block);
}

Handle open(const std::string& path, std::uint32_t access, std::uint32_t flags) {
  sim::Open record{sim::handleFor(theWorld.opens.size()), path, access, flags, false, false};
  for (const sim::Device& device : theWorld.devices) {
    if (!sim::samePath(device.path, path)) continue;
    // failOpenAccess is matched on the whole access value, not bit by bit: a set holding 3 fails
    // access 3 but not access 1. A path that no device has leaves ok false.
    record.ok = !device.failOpen && !device.failOpenAccess.count(access);
    break;
  }
  const bool injected = sim::injected("open");
  if (injected) record.ok = false;
  // Failed opens are recorded as well, which keeps the next handle number in step with the list.
  theWorld.opens.push_back(record);
  if (!record.ok) {
    // An injected failure has already set its code, which errorFileNotFound would otherwise
    // replace.
    if (!injected) sim::fail(sim::errorFileNotFound);
    return invalidHandle();
  }
  return record.handle;
}

void close(Handle handle) {
  sim::Open* open = sim::openOf(handle);
  if (open == nullptr) {
    // A second close of the same handle ends up here too, since openOf() skips closed records.
    ++theWorld.badCloses;
    return;
  }
  open->closed = true;
}

bool getAttributes(Handle handle, Attributes& attributes) {
  if (sim::injected("getAttributes")) return false;
  sim::Device* device = sim::deviceOf(handle);
  if (device == nullptr) return sim::fail(sim::errorInvalidHandle);
  if (device->failAttributes) return sim::fail(device->errorCode);
  attributes = device->attributes;
  return true;
}

bool getProductString(Handle handle, void* buffer, std::uint32_t bytes) {
  if (sim::injected("getProductString")) return false;
  sim::Device* device = sim::deviceOf(handle);
  if (device == nullptr) return sim::fail(sim::errorInvalidHandle);
  if (theWorld.keepRecords) theWorld.queried.push_back(device->path);
  const std::size_t room = bytes / 2;
  // The terminator goes into a copy, so the device's own string stays as the test declared it.
  std::vector<std::uint16_t> text = device->product;
  if (text.size() < room) text.push_back(0);
  std::memcpy(buffer, text.data(), std::min(room, text.size()) * 2);
  return true;
}

bool getPreparsedData(Handle handle, Preparsed& preparsed) {
  if (sim::injected("getPreparsedData")) return false;
  sim::Device* device = sim::deviceOf(handle);
  // Noted before failPreparsed is looked at, so a refused query is listed too.
  if (device != nullptr && theWorld.keepRecords) theWorld.queried.push_back(device->path);
  if (device == nullptr) return sim::fail(sim::errorInvalidHandle);
  if (device->failPreparsed) return sim::fail(device->errorCode);
  // The preparsed data is the device itself. It outlives the handle's closing, but not a change to
  // the device list that moves or removes the device.
  preparsed = device;
  ++theWorld.preparsedHeld;
  return true;
}

// Only the count changes, as the device belongs to the World.
void freePreparsedData(Preparsed) { --theWorld.preparsedHeld; }

std::uint32_t getCaps(Preparsed preparsed, HIDP_CAPS& caps) {
  if (sim::injected("getCaps")) return statusInvalidPreparsedData;
  const sim::Device& device = *static_cast<sim::Device*>(preparsed);
  // invalidPreparsed isn't consulted here, so getCaps() can succeed on a device whose later
  // capability queries are rejected.
  if (device.failCaps) return statusInvalidPreparsedData;
  caps = device.caps;
  return sim::statusSuccess;
}

// length is the room in caps on entry and the full number on return, even if fewer were copied.
// With three capabilities and room for two, two are copied, length becomes 3 and the status is
// statusBufferTooSmall.
std::uint32_t getFeatureValueCaps(Preparsed preparsed, HIDP_VALUE_CAPS* caps, std::uint16_t& length) {
  const sim::Device& device = *static_cast<sim::Device*>(preparsed);
  if (sim::injected("getFeatureValueCaps") || device.invalidPreparsed)
    return statusInvalidPreparsedData;
  const std::size_t total = device.featureValueCaps.size();
  std::copy_n(device.featureValueCaps.begin(), std::min<std::size_t>(total, length), caps);
  const bool fits = total <= length;
  length = static_cast<std::uint16_t>(total);  // the parser reports how many there are
  return fits ? sim::statusSuccess : sim::statusBufferTooSmall;
}

bool setFeature(Handle handle, void* report, std::uint32_t length) {
  return sim::transfer(sim::Op::setFeature, handle, report, length) != nullptr;
}

bool getFeature(Handle handle, void* report, std::uint32_t length) {
  return sim::reply(sim::Op::getFeature, handle, report, length, true);
}

// Checked as the set and get above: a raw handle as a device object's.
bool setFeatureAnyHandle(Handle handle, void* report, std::uint32_t length) {
  // Recorded and counted as Op::setFeature, so a fault set for that Op covers both forms.
  return setFeature(handle, report, length);
}

bool getFeatureAnyHandle(Handle handle, void* report, std::uint32_t length) {
  return getFeature(handle, report, length);
}

bool setOutputReport(Handle handle, void* report, std::uint32_t length) {
  return sim::transfer(sim::Op::setOutputReport, handle, report, length) != nullptr;
}

bool getInputReport(Handle handle, void* report, std::uint32_t length) {
  return sim::reply(sim::Op::getInputReport, handle, report, length, false);
}

bool write(Handle handle, const void* data, std::uint32_t length, std::uint32_t& done) {
  done = 0;
  sim::Device* device = sim::transfer(sim::Op::write, handle, data, length);
  if (device == nullptr) return false;
  // With writesBeforeFailure at 2, two writes succeed and bring it to 0; the third and all later
  // ones fail. A negative value is never counted down. writeTimed() uses the same counter.
  if (device->writesBeforeFailure == 0) return sim::fail(device->errorCode);
  if (device->writesBeforeFailure > 0) --device->writesBeforeFailure;
  // writeDone may differ from length, which gives a short write that still reports success.
  done = device->writeDone.value_or(length);
  return true;
}

// A held write times out (or, waiting forever, fails rather than hang the test); others
// go as write() goes.
TimedRead writeTimed(Handle handle, const void* data, std::uint32_t length, std::uint32_t& done,
                     std::uint32_t timeoutMs) {
  done = 0;
  sim::Device* device = sim::transfer(sim::Op::writeTimed, handle, data, length);
  if (device == nullptr) return TimedRead::failed;
  // A held write leaves writesBeforeFailure alone and done at 0. Timing out sets no last error;
  // only the endless wait does.
  if (device->holdWrites)
    return timeoutMs == waitForever ? (sim::fail(device->errorCode), TimedRead::failed)
                                    : TimedRead::timedOut;
  if (device->writesBeforeFailure == 0) return sim::fail(device->errorCode), TimedRead::failed;
  if (device->writesBeforeFailure > 0) --device->writesBeforeFailure;
  done = device->writeDone.value_or(length);
  return TimedRead::data;
}

bool read(Handle handle, void* data, std::uint32_t length, std::uint32_t& done) {
  done = 0;
  // Recorded without bytes, since a read's buffer holds no request.
  if (theWorld.keepRecords) theWorld.transfers.push_back({sim::Op::read, handle, {}});
  if (sim::injected("read")) return false;
  sim::Device* device = sim::deviceOf(handle);
  // These failures consume nothing from the script; a scripted failure, below, is used up by the
  // read that meets it.
  if (device == nullptr || device->failing.count(sim::Op::read) || device->reads.empty())
    return sim::fail(device ? device->errorCode : sim::errorInvalidHandle);
  sim::Read next = std::move(device->reads.front());
  device->reads.pop_front();
  if (!next.ok) return sim::fail(device->errorCode);
  // The whole scripted report is already taken off the queue: a 9-byte one read with length 8
  // loses its last byte instead of leaving it for the next read.
  done = static_cast<std::uint32_t>(std::min<std::size_t>(next.bytes.size(), length));
  if (done != 0) std::memcpy(data, next.bytes.data(), done);
  return true;
}

// Also shows errorNoMoreItems after a finished walk, which is never passed to the library's own
// record.
std::uint32_t lastError() { return theWorld.lastError; }

std::string errorMessage(std::uint32_t code) {
  if (code == sim::errorWithoutMessage) return {};
  if (code == sim::errorWithUtf8Message) return "Ger\xC3\xA4t weg";
  // For example, code 31 gives "platform message 31".
  return "platform message " + std::to_string(code);
}

}  // namespace zhid::platform
