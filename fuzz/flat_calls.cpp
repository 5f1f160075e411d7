// The flat interface's calls, with null pointers where it takes pointers: each must
// refuse or forward, store counts as documented and write only inside the caller's buffers.
#include "harness.hpp"

#include "platform/platform.hpp"

#include <algorithm>

namespace fuzz {

namespace {

// Put in a count before a call, this value shows afterwards whether the call stored anything. At
// 12648430 it is also above any buffer size used here, so a success that stores no count fails the
// "count within the buffer" checks.
constexpr std::uint32_t sentinel = 0xC0FFEE;
// Caps what is really allocated, since Input::length can return values up to 0xFFFFFFFF.
constexpr std::size_t maxBuffer = 4100;

void expect(bool holds, const std::string& what) {
  if (!holds) finding(what);
}

// A held flat device, or now and then null.
ZHidDevice* pickDevice(Input& in, Held& held) {
  // The empty test has to come first, because size() - 1 would wrap on an empty list. With devices
  // held, one draw in sixteen still gives null.
  if (held.flats.empty() || in.in<int>(0, 15) == 0) return nullptr;
  return held.flats[in.in<std::size_t>(0, held.flats.size() - 1)];
}

// For calls that may fill the whole buffer, so the length they are told must be true. A draw such
// as 0x7FFFFFFF is replaced by a new one from 0 to 4100.
std::uint32_t honestLength(Input& in) {
  const std::uint32_t length = in.length();
  return length <= maxBuffer ? length : in.in<std::uint32_t>(0, maxBuffer);
}

void create(Input& in, Held& held) {
  // With three devices held, the step does nothing.
  if (held.flats.size() >= 3) return;
  const auto& devices = sim::world().devices;
  // A world without devices leaves target null, and the cases below then fall back to fixed IDs, a
  // zero length or a path literal.
  const sim::Device* target = devices.empty() ? nullptr : &devices[in.in<std::size_t>(0, devices.size() - 1)];
  const std::uint16_t vid = target ? target->attributes.vendorID : 0x7A01;
  const std::uint16_t pid = target ? target->attributes.productID : 1;
  ZHidDevice* device = nullptr;
  switch (in.in<int>(0, 3)) {
    case 0:
      calling("initDevice");
      device = initDevice(vid, pid, 1, 0xFF00);
      break;
    case 1:
      calling("initDevice2");
      device = initDevice2(vid, pid, 1, 0xFF00, target ? target->caps.FeatureReportByteLength : 0);
      break;
    case 2:
      calling("initDevice3");
      device = initDevice3(target ? target->path.c_str() : "\\\\?\\hid#none");
      break;
    default:
      calling("initDevice3(null)");
      // A null path must give no device, so this case returns without anything to add to the list.
      expect(initDevice3(nullptr) == nullptr, "initDevice3: a device for a null path");
      return;
  }
  // A failed open is no finding, but it must not enter the list: destroy and the counts in the
  // harness take each entry for a live device.
  if (device != nullptr) held.flats.push_back(device);
}

void destroy(Input& in, Held& held) {
  ZHidDevice* device = pickDevice(in, held);
  calling("destroyDevice");
  // Destroying must report true for a null device as well as for a held one.
  expect(destroyDevice(device), "destroyDevice: false");
  // The pointer is dead after the call, so it leaves the list before another step can pick it. A
  // null pick removes nothing, as create never stores null.
  held.flats.erase(std::remove(held.flats.begin(), held.flats.end(), device), held.flats.end());
}

void features(Input& in, Held& held) {
  ZHidDevice* device = pickDevice(in, held);
  const std::uint32_t length = in.length();
  // The buffer stops at 4100 bytes while the call below is told the uncut length, so 0xFFFFFFFF
  // arrives with 4100 bytes behind it.
  Guarded data(std::min<std::size_t>(length, maxBuffer), in.byte(), true);
  calling("sendFeature(" + std::to_string(length) + ")");
  const bool sent = sendFeature(device, data.data(), length);
  data.check();
  // Checked one way only: with a device either result passes, without one true is a finding.
  expect(device != nullptr || !sent, "sendFeature: success without a device");

  Guarded out(2047, 0xEE);  // the longest feature report a device object reads
  std::uint32_t got = sentinel;
  const bool nullLength = in.chance(1);
  calling("readFeature");
  const bool ok = readFeature(device, out.data(), nullLength ? nullptr : &got);
  out.check();
  // The two failures differ: a null device leaves the count untouched, while a failed read on a
  // real device stores 0. If the count pointer was null, got still holds the sentinel, so the
  // first check stands and the second is skipped.
  if (device == nullptr) expect(!ok && got == sentinel, "readFeature: a null device touched the count");
  else if (!nullLength) expect(ok ? got <= 2047 : got == 0, "readFeature: wrong length out");
}

void data(Input& in, Held& held) {
  ZHidDevice* device = pickDevice(in, held);
  const std::uint32_t length = honestLength(in);
  // The last argument asks for a null pointer when the length is 0, so empty transfers are tried
  // without a buffer.
  Guarded bytes(length, in.byte(), true);
  std::uint32_t count = sentinel;
  const bool nullCount = in.chance(1);
  calling("writeData(" + std::to_string(length) + ")");
  bool ok = writeData(device, bytes.data(), length, nullCount ? nullptr : &count);
  bytes.check();
  // Unlike readFeature, a failure here must leave the count alone. With a null count pointer the
  // sentinel survives anyway and the check passes.
  expect(ok || count == sentinel, "writeData: a failure stored a count");

  Guarded out(length, 0xEE, true);
  // The write may have stored its own count, which would look like one stored by a failed read.
  count = sentinel;
  calling("readData(" + std::to_string(length) + ")");
  ok = readData(device, out.data(), length, nullCount ? nullptr : &count);
  out.check();
  expect(ok || count == sentinel, "readData: a failure stored a count");
  // The null case is left out because count would still be the sentinel, far above length.
  if (ok && !nullCount) expect(count <= length, "readData: a count beyond the buffer");
}

void reports(Input& in, Held& held) {
  ZHidDevice* device = pickDevice(in, held);
  const std::uint32_t length = in.length();
  Guarded bytes(std::min<std::size_t>(length, maxBuffer), in.byte(), true);
  calling("sendOutputReport(" + std::to_string(length) + ")");
  // The results of both report calls are ignored, since either outcome is allowed; only the guard
  // bytes around the buffers are judged.
  sendOutputReport(device, in.byte(), bytes.data(), length);
  bytes.check();
  // The read gets its own honest length, as it may write as many bytes as it is told.
  const std::uint32_t room = honestLength(in);
  Guarded out(room, 0xEE, true);
  calling("readInputReport(" + std::to_string(room) + ")");
  readInputReport(device, in.byte(), out.data(), room);
  out.check();
}

void raw(Input& in, Held& held) {
  const auto& devices = sim::world().devices;
  // An empty list always enters this branch, and the branch returns even when the open fails. That
  // keeps size() - 1 below from wrapping.
  if (held.raws.size() < 2 && (held.raws.empty() || in.chance(4))) {
    const std::string path = devices.empty() ? "\\\\?\\hid#none"
                                             : devices[in.in<std::size_t>(0, devices.size() - 1)].path;
    calling("initDevice4");
    if (ZHidRawHandle handle = initDevice4(in.chance(7) ? path.c_str() : nullptr))
      held.raws.push_back(handle);
    return;
  }
  const std::size_t pick = in.in<std::size_t>(0, held.raws.size() - 1);
  const std::uint32_t length = honestLength(in);
  // One buffer serves both calls, so the read starts from whatever the send left, and a single
  // check afterwards covers both.
  Guarded report(length, in.byte(), true);
  calling("sendFeature1(" + std::to_string(length) + ")");
  sendFeature1(held.raws[pick], report.data(), length);
  calling("readFeature1(" + std::to_string(length) + ")");
  readFeature1(held.raws[pick], report.data(), length);
  report.check();
  if (in.chance(3)) {
    calling("CloseHandle");
    zhid::platform::close(held.raws[pick]);
    // The closed handle must go, or a later step would use it and handlesAccountedFor would still
    // count it.
    held.raws.erase(held.raws.begin() + static_cast<std::ptrdiff_t>(pick));
  }
}

// A timed read (the simulated platform plays delays out without waiting), then the
// thread's error text into a buffer of any capacity.
void timedAndErrors(Input& in, Held& held) {
  ZHidDevice* device = pickDevice(in, held);
  const std::uint32_t length = honestLength(in);
  Guarded out(length, 0xEE, true);
  std::uint32_t read = sentinel;
  const bool nullRead = in.chance(1);
  // Mostly short waits, at times an edge value up to 0xFFFFFFFF.
  const std::uint32_t timeout = in.chance(6) ? in.in<std::uint32_t>(0, 100) : in.length();
  calling("readDataTimeout(" + std::to_string(length) + ", " + std::to_string(timeout) + ")");
  const int result = readDataTimeout(device, out.data(), length, nullRead ? nullptr : &read, timeout);
  out.check();
  expect(result == ZHID_READ_DATA || result == ZHID_READ_TIMEOUT || result == ZHID_READ_FAILED,
         "readDataTimeout: an unknown result");
  // Each outcome has its own rule for the count: a failure leaves it alone, a timeout stores 0,
  // data stores at most length. A null count pointer skips all three, as the untouched sentinel
  // would break the last two.
  if (!nullRead && result == ZHID_READ_FAILED) expect(read == sentinel, "readDataTimeout: a failure stored a count");
  if (!nullRead && result == ZHID_READ_TIMEOUT) expect(read == 0, "readDataTimeout: a timeout's count not 0");
  if (!nullRead && result == ZHID_READ_DATA) expect(read <= length, "readDataTimeout: a count beyond the buffer");

  // The remainder keeps the capacity within 0 to 4096: 4097 becomes 0 and 0xFFFFFFFF becomes 255.
  const std::uint32_t capacity = in.chance(6) ? in.in<std::uint32_t>(0, 80) : in.length() % 4097;
  // Whether an empty buffer is null is drawn too, so capacity 0 is tried with and without a
  // pointer.
  Guarded text(capacity, 0xEE, in.chance(4));
  calling("getLastErrorText(" + std::to_string(capacity) + ")");
  const std::uint32_t full = getLastErrorText(reinterpret_cast<char*>(text.data()), capacity);
  text.check();
  if (text.data() != nullptr && capacity != 0) {
    const std::vector<std::uint8_t> got = text.contents();
    // The buffer was filled with 0xEE, so a zero found here was written by the call.
    const auto end = std::find(got.begin(), got.end(), 0);
    expect(end != got.end(), "getLastErrorText: no terminator within the capacity");
    // The text may be cut but the returned length is the full one. With capacity 8 and a text of
    // 20, the terminator sits at index 7 at most, and 7 <= 20 passes.
    expect(static_cast<std::uint32_t>(end - got.begin()) <= full, "getLastErrorText: longer than its length");
  }
}

void listing(Input& in) {
  const std::uint16_t capacity = in.chance(6) ? in.in<std::uint16_t>(0, 6) : in.in<std::uint16_t>(0, 0xFFFF);
  const std::size_t held = std::min<std::size_t>(capacity, 8);  // the most the world lists
  Guarded records(held * sizeof(ZHidInfo), 0xEE, true);
  ZHidInfo* list = reinterpret_cast<ZHidInfo*>(records.data());
  // The shared sentinel does not fit in 16 bits, so this count has its own marker.
  std::uint16_t count = 0xBEEF;
  // The null list is tried only with capacity 0, when no record could be written through it.
  const bool nullCount = in.chance(1), nullList = capacity == 0 && in.chance(4);
  // The capacity named never exceeds the records allocated: a draw of 5000 allocates 8 and asks
  // for 8.
  const std::uint16_t asked = capacity > held ? static_cast<std::uint16_t>(held) : capacity;
  calling("getSystemHid(" + std::to_string(asked) + ")");
  const bool ok = getSystemHid(nullList ? nullptr : &list, asked, nullCount ? nullptr : &count);
  records.check();
  if (nullCount) expect(!ok, "getSystemHid: true with a null count");
  // A null count with success has already ended the run one line earlier, so count was really
  // passed here.
  if (ok) expect(count <= sim::world().devices.size(), "getSystemHid: more records than devices");
  if (!ok && !nullCount) expect(count == 0xBEEF, "getSystemHid: a failure stored the count");
}

}  // namespace

// The rebuilt descriptor and field list, the by-ID transfers and the usage calls: no
// write outside a buffer, no length beyond a capacity.
void byId(Input& in, Held& held) {
  ZHidDevice* device = pickDevice(in, held);
  const std::uint32_t room = in.chance(4) ? in.in<std::uint32_t>(0, 64) : honestLength(in);
  std::uint32_t length = sentinel;
  {
    Guarded out(room, 0xEE, true);
    calling("getReportDescriptor(" + std::to_string(room) + ")");
    const bool ok = getReportDescriptor(device, out.data(), room, &length);
    out.check();
    // This also catches a success that stores no length, because the sentinel is larger than any
    // room.
    expect(!ok || length <= room, "getReportDescriptor: a length beyond the capacity");
  }
  {
    const std::uint32_t records = in.in<std::uint32_t>(0, 8);
    // One record more than the call is told about. With records at 8 the vector has 9, and index 8
    // must keep its size and zero reportType.
    std::vector<ZHidReportField> fields(records + 1);
    for (ZHidReportField& f : fields) f.size = sizeof f;
    std::uint32_t count = sentinel;
    calling("getReportFields(" + std::to_string(records) + ")");
    const bool ok = getReportFields(device, records ? fields.data() : nullptr, records, &count);
    expect(!ok || count <= records, "getReportFields: more than the capacity");
    expect(fields[records].size == sizeof(ZHidReportField) && fields[records].reportType == 0,
           "getReportFields: a record past the capacity written");
  }
  const std::uint8_t type = in.in<std::uint8_t>(0, 3);
  const std::uint8_t id = in.in<std::uint8_t>(0, 5);
  calling("getReportLength");
  getReportLength(device, type, id, &length);
  {
    const std::uint32_t n = in.length();
    Guarded data(std::min<std::size_t>(n, maxBuffer), in.byte(), true);
    calling("setFeatureReport(" + std::to_string(n) + ")");
    setFeatureReport(device, id, data.data(), n);
    calling("writeOutputReport(" + std::to_string(n) + ")");
    writeOutputReport(device, id, data.data(), n);
    data.check();
  }
  {
    Guarded out(room, 0xEE, true);
    // An earlier call may have left a small length here, which would hide a success that stores
    // none.
    length = sentinel;
    calling("getFeatureReport(" + std::to_string(room) + ")");
    const bool ok = getFeatureReport(device, id, out.data(), room, &length);
    out.check();
    expect(!ok || length <= room, "getFeatureReport: a length beyond the capacity");
    std::uint8_t got = 0;
    calling("readReportTimeout(" + std::to_string(room) + ")");
    const int result = readReportTimeout(device, out.data(), room, &got, &length, in.chance(4) ? 0 : 10);
    out.check();
    expect(result != ZHID_READ_DATA || length <= room, "readReportTimeout: a length beyond the capacity");
  }
  {
    Guarded report(room, in.byte(), true);
    // The ID goes in the first byte, which exists only when room is not 0.
    if (report.data() != nullptr && room != 0) report.data()[0] = id;
    const std::uint16_t page = in.chance(4) ? 9 : 1;
    const std::uint16_t usage = in.in<std::uint16_t>(0, 9);
    const std::uint16_t link = in.chance(6) ? ZHID_ANY_COLLECTION : in.in<std::uint16_t>(0, 2);
    std::int64_t value = 0;
    std::int32_t scaled = 0;
    calling("usage calls(" + std::to_string(room) + ")");
    // The calls build on one report: it is initialized, values are set, then read back from the
    // same bytes. Their results are ignored, as many drawn combinations may be refused, and the
    // check at the end covers them all.
    initializeReport(device, type, id, report.data(), room, &length);
    setUsageValue(device, type, page, link, usage, in.in<std::int32_t>(-5000, 5000), report.data(), room);
    getUsageValue(device, type, page, link, usage, report.data(), room, &value);
    setScaledUsageValue(device, type, page, link, usage, in.in<std::int32_t>(-5000, 5000), report.data(), room);
    getScaledUsageValue(device, type, page, link, usage, report.data(), room, &scaled);
    // The counts drawn below stop at 3, the size of this array.
    const std::uint16_t usages[3] = {usage, static_cast<std::uint16_t>(usage + 1), 2};
    setUsages(device, type, page, link, usages, in.in<std::uint32_t>(0, 3), report.data(), room);
    unsetUsages(device, type, page, link, usages, in.in<std::uint32_t>(0, 3), report.data(), room);
    std::uint16_t pressed[4];
    std::uint32_t count = sentinel;
    const bool ok = getUsages(device, type, page, link, report.data(), room, pressed, 4, &count);
    expect(!ok || count <= 4, "getUsages: more than the capacity");
    report.check();
  }
}

// Runs one step per draw; 8 falls to the default. Devices and handles stay in held between steps,
// so later calls work on what earlier ones opened.
void flatCall(Input& in, Held& held) {
  switch (in.in<int>(0, 8)) {
    case 7: return byId(in, held);
    case 0: return create(in, held);
    case 1: return destroy(in, held);
    case 2: return features(in, held);
    case 3: return data(in, held);
    case 4: return reports(in, held);
    case 5: return raw(in, held);
    case 6: return timedAndErrors(in, held);
    default: return listing(in);
  }
}

}  // namespace fuzz
