// The class interface's calls, each checked against a model of its documented contract:
// when it may touch the platform, the frames it hands over, what it delivers.
#include "harness.hpp"

#include <zhid/tools.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace fuzz {

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t staging = ZHID::ZUSBDevice::bufferSize;
// Preloaded into the count argument so that a refused call that stores a count shows up as a
// changed value.
constexpr std::uint32_t sentinel = 0xC0FFEE;
// Upper bound on the memory put behind a buffer. It must not fall below staging - 1, because the
// send models copy up to that many payload bytes out of such a buffer when they build the expected
// frame.
constexpr std::size_t maxBuffer = 4100;

// The model takes the ID from the first value capability alone, and 0 when there is none. This is
// the byte expected in front of payloads wherever the caller does not pass an ID itself.
std::uint8_t reportIdOf(const ZHID::ZHidDetail& d) {
  return d.capAbilitiesValue.empty() ? 0 : d.capAbilitiesValue.front().ReportID;
}

void expect(bool holds, const std::string& what) {
  if (!holds) finding(what);
}

// A frame of size bytes with first in byte 0 and the rest zero, overlaid with the reply
// the platform gives (the simulated device writes its reply over the request).
Bytes answered(std::size_t size, std::uint8_t first, const Bytes& reply) {
  // The reply also replaces the ID byte. With size 4, first 2 and reply {1, 9} the result is 01 09
  // 00 00; a longer reply is cut at size, and an empty one leaves the bare request 02 00 00 00.
  Bytes frame(size, 0);
  if (size != 0) frame[0] = first;
  std::copy_n(reply.begin(), std::min(reply.size(), size), frame.begin());
  return frame;
}

// Watches the transfers one call makes.
class Transfers {
 public:
  // Remembers how long the transfer log is now, so an instance has to be created right before the
  // call under test. frame(i) counts from that point and does no range check: i must be below
  // made().
  Transfers() : before_(sim::world().transfers.size()) {}
  std::size_t made() const { return sim::world().transfers.size() - before_; }
  const Bytes& frame(std::size_t i) const { return sim::world().transfers[before_ + i].bytes; }

 private:
  std::size_t before_;
};

// Snapshot of the object taken before the call, so that expectations rest on the state the call
// started from and not on what it left behind. The object itself is only referenced.
struct Call {
  ZHID::ZUSBDevice& object;
  // Has to stay declared ahead of caps and id: members are initialised in declaration order, and
  // both of those are read from this copy.
  ZHID::ZHidDetail detail;
  bool running;
  HIDP_CAPS caps;
  std::uint8_t id;

  explicit Call(ZHID::ZUSBDevice& o)
      : object(o), detail(o.getDeviceDetail()), running(o.isWork()), caps(detail.capAbilities),
        id(reportIdOf(detail)) {}
  // May be null, so callers test it and then expect an empty reply.
  sim::Device* device() const { return deviceAt(detail.devicePath); }
};

// A length the caller's buffer can honestly hold: pass-through calls read or write it all.
std::uint32_t honestLength(Input& in) {
  // A length above maxBuffer is replaced by a new draw within range, so the length passed on
  // equals the size of the buffer behind it.
  const std::uint32_t length = in.length();
  return length <= maxBuffer ? length : in.in<std::uint32_t>(0, maxBuffer);
}

// The payload needs at least one byte and must leave room for the ID byte: with F = 8, lengths 1
// to 7 are accepted, while 0 and 8 are refused.
void sendFeature(Input& in, Call& c) {
  const std::uint32_t length = in.length();
  // The buffer is capped but the length passed to the call is not. An oversized length therefore
  // has to be refused before the data are touched.
  Guarded data(std::min<std::size_t>(length, maxBuffer), in.byte(), true);
  const std::uint32_t f = c.caps.FeatureReportByteLength;
  const bool accepted = c.running && f <= staging && length != 0 && length < f;
  calling("sendFeature(" + std::to_string(length) + ") F=" + std::to_string(f));
  Transfers t;
  const bool ok = c.object.sendFeature(data.data(), length);
  data.check();
  // The bool compares as 0 or 1: an accepted call makes exactly one transfer, a refused one none.
  expect(t.made() == accepted, "sendFeature: platform reached against the contract");
  // Checked in one direction only, since the platform may fail a transfer that the contract
  // allows.
  expect(!ok || accepted, "sendFeature: success without a transfer");
  if (accepted) {
    Bytes frame(f, 0);
    frame[0] = c.id;
    // Bytes behind the payload stay zero: F = 8, ID 2 and three bytes a b c give 02 a b c 00 00 00
    // 00.
    std::copy_n(data.contents().begin(), length, frame.begin() + 1);
    expect(t.frame(0) == frame, "sendFeature: wrong report");
  }
}

void readFeature(Input& in, Call& c) {
  const std::uint32_t f = c.caps.FeatureReportByteLength;
  const bool accepted = c.running && f != 0 && f <= staging;
  // The caller receives the report without its ID byte, hence F - 1 bytes. The test for 0 keeps
  // the unsigned subtraction from wrapping.
  Guarded out(f > 0 ? f - 1 : 0, 0xEE, in.chance(4));
  const sim::Device* device = c.device();
  const Bytes reply = device ? device->featureReply : Bytes{};
  calling("readFeature F=" + std::to_string(f));
  Transfers t;
  const bool ok = c.object.readFeature(out.data());
  out.check();
  expect(t.made() == accepted, "readFeature: platform reached against the contract");
  expect(!ok || accepted, "readFeature: success without a transfer");
  // With no reply laid over it, the expected request is F bytes long: the ID, then zeros.
  if (accepted) expect(t.frame(0) == answered(f, c.id, {}), "readFeature: wrong request");
  if (ok) {
    // A short reply is delivered with zeros behind it: F = 4, ID 2 and reply {2, 9} make the
    // report 02 09 00 00, of which the caller gets 09 00 00.
    const Bytes report = answered(f, c.id, reply);
    expect(out.contents() == Bytes(report.begin() + 1, report.end()), "readFeature: wrong payload");
  } else {
    expect(out.contents() == Bytes(out.size(), 0xEE), "readFeature: failure delivered bytes");
  }
}

void sendOutputReport(Input& in, Call& c) {
  const std::uint32_t length = in.length();
  Guarded data(std::min<std::size_t>(length, maxBuffer), in.byte(), true);
  const std::uint8_t id = in.byte();
  const std::uint32_t o = c.caps.OutputReportByteLength;
  // Unlike sendFeature, an empty payload is accepted, and so is one longer than the report, as
  // long as ID and payload fit staging together.
  const bool accepted = c.running && o <= staging && length <= staging - 1;
  calling("sendOutputReport(" + std::to_string(length) + ") O=" + std::to_string(o));
  Transfers t;
  const bool ok = c.object.sendOutputReport(id, data.data(), length);
  data.check();
  expect(t.made() == accepted, "sendOutputReport: platform reached against the contract");
  expect(!ok || accepted, "sendOutputReport: success without a transfer");
  if (accepted) {
    Bytes staged(1 + length, id);
    std::copy_n(data.contents().begin(), length, staged.begin() + 1);
    // Padding comes before cutting, so that begin() + o stays in range. With O = 4 and ID 2, a
    // one-byte payload gives 02 a 00 00, and a five-byte one is cut to 02 a b c.
    staged.resize(std::max<std::size_t>(staged.size(), o), 0);
    expect(t.frame(0) == Bytes(staged.begin(), staged.begin() + o), "sendOutputReport: wrong report");
  }
}

void readInputReport(Input& in, Call& c) {
  const std::uint32_t length = honestLength(in);
  const std::uint8_t id = in.byte();
  const std::uint32_t i = c.caps.InputReportByteLength;
  const bool accepted = i <= staging && length >= i;  // no running test of its own
  Guarded out(length, 0xEE, in.chance(4));
  const sim::Device* device = c.device();
  const Bytes reply = device ? device->inputReply : Bytes{};
  calling("readInputReport(" + std::to_string(length) + ") I=" + std::to_string(i));
  Transfers t;
  const bool ok = c.object.readInputReport(id, out.data(), length);
  out.check();
  expect(t.made() == accepted, "readInputReport: platform reached against the contract");
  expect(!ok || accepted, "readInputReport: success without a transfer");
  Bytes expected(out.size(), 0xEE);
  if (ok) {
    const Bytes report = answered(i, id, reply);
    // The ID byte is delivered here, and bytes beyond the report keep their fill. With I = 4,
    // length 6, ID 2 and reply {2, 9} the buffer reads 02 09 00 00 EE EE.
    std::copy(report.begin(), report.end(), expected.begin());
  }
  expect(out.contents() == expected, "readInputReport: wrong delivery");
}

void writeData(Input& in, Call& c, bool framed) {
  // Only the framed form is given 0xFFFFFFFF: adding the ID byte to that length would wrap a
  // 32-bit size to 0, so the call must refuse it.
  const std::uint32_t length = framed && in.chance(1) ? 0xFFFFFFFF : honestLength(in);
  Guarded data(std::min<std::size_t>(length, maxBuffer), in.byte(), true);
  const bool accepted = c.running && length != 0xFFFFFFFF;
  std::uint32_t written = sentinel;
  calling(std::string(framed ? "writeDataByReportId(" : "writeData(") + std::to_string(length) + ")");
  Transfers t;
  const bool ok = framed ? c.object.writeDataByReportId(data.data(), length, written)
                         : c.object.writeData(data.data(), length, written);
  data.check();
  expect(t.made() == accepted, "writeData: platform reached against the contract");
  expect(!ok || accepted, "writeData: success without a transfer");
  if (!accepted) expect(written == sentinel, "writeData: a refused call stored a count");
  if (accepted) {
    Bytes frame = data.contents();
    // The unframed form sends the caller's bytes as they are, with the ID expected among them; the
    // framed form puts the object's ID in front and grows the frame by one.
    if (framed) frame.insert(frame.begin(), c.id);
    expect(t.frame(0) == frame, "writeData: wrong frame");
  }
}

void readData(Input& in, Call& c, bool framed) {
  const std::uint32_t length = framed && in.chance(1) ? 0xFFFFFFFF : honestLength(in);
  Guarded out(std::min<std::size_t>(length, maxBuffer), 0xEE, in.chance(4));
  const bool accepted = c.running && length != 0xFFFFFFFF;
  const sim::Device* device = c.device();
  // Copied before the call, because a read takes its report off the front of the queue.
  const Bytes next = device && !device->reads.empty() ? device->reads.front().bytes : Bytes{};
  std::uint32_t read = sentinel;
  calling(std::string(framed ? "readDataByReportId(" : "readData(") + std::to_string(length) + ")");
  Transfers t;
  const bool ok = framed ? c.object.readDataByReportId(out.data(), length, read)
                         : c.object.readData(out.data(), length, read);
  out.check();
  expect(t.made() == accepted, "readData: platform reached against the contract");
  expect(!ok || accepted, "readData: success without a transfer");
  if (!accepted) expect(read == sentinel, "readData: a refused call stored a count");
  Bytes expected(out.size(), 0xEE);
  if (ok) {
    const std::size_t frameSize = framed ? std::size_t{length} + 1 : length;
    // The framed count includes the ID byte: with length 4 and a 9-byte report waiting,
    // readDataByReportId stores 5 and readData stores 4.
    expect(read == std::min(next.size(), frameSize), "readData: wrong count");
    if (framed) {
      // The framed form delivers the full length even for a short report: length 4 and report {2,
      // 7} store the count 2 and deliver 07 00 00 00. The unframed form below writes just the
      // bytes read and leaves the rest of the buffer alone.
      const Bytes frame = answered(frameSize, c.id, next);
      std::copy(frame.begin() + 1, frame.end(), expected.begin());
    } else {
      std::copy_n(next.begin(), read, expected.begin());
    }
  }
  expect(out.contents() == expected, "readData: wrong delivery");
}

void writeDataByPackage(Input& in, Call& c) {
  const std::uint32_t total = in.length(), packet = in.length();
  Guarded data(std::min<std::size_t>(total, maxBuffer), in.byte(), true);
  // Rounds up, in 64 bits so that the sum cannot wrap. 1000 bytes in packets of 63 make 1062 / 63
  // = 16 packets, and with one ID byte per packet 1016 bytes have to fit staging.
  const std::uint64_t packets = packet == 0 ? 0 : (std::uint64_t{total} + packet - 1) / packet;
  const std::uint32_t output = c.caps.OutputReportByteLength;
  // Also refused: a stopped object (a half-started one included) and a frame longer than
  // the output report.
  const bool accepted = packet != 0 && packet < staging && total + packets <= staging &&
                        (output == 0 || std::uint64_t{packet} + 1 <= output) && c.running;
  const sim::Device* device = c.device();
  // True when the device is set to report fewer bytes written than one frame holds, the ID byte
  // included.
  const bool cutting = device && device->writeDone && *device->writeDone < std::uint64_t{packet} + 1;
  calling("writeDataByPackage(" + std::to_string(total) + ", " + std::to_string(packet) + ")");
  Transfers t;
  const bool ok = c.object.writeDataByPackage(data.data(), total, packet);
  data.check();
  expect(accepted || t.made() == 0, "writeDataByPackage: a refused call wrote");
  expect(!ok || accepted, "writeDataByPackage: success of a refused call");
  expect(t.made() <= packets, "writeDataByPackage: more frames than packets");
  // The exact number is required on success only; a write that fails midway leaves fewer frames. A
  // total of 0 can succeed with no frame at all.
  if (ok) expect(t.made() == packets, "writeDataByPackage: wrong number of frames");
  expect(!(ok && cutting && packets != 0), "writeDataByPackage: success with a frame cut");
  if (cutting && accepted) expect(t.made() <= 1, "writeDataByPackage: went on past a cut frame");
  const Bytes payload = data.contents();
  for (std::size_t p = 0; p < t.made(); ++p) {
    Bytes frame(std::size_t{packet} + 1, 0);
    frame[0] = c.id;
    // The last packet may be short, yet its frame keeps full size: 1000 bytes in packets of 63
    // leave 1000 - 945 = 55 for the sixteenth, followed by 8 zeros.
    const std::size_t from = p * packet, chunk = std::min<std::size_t>(packet, total - from);
    std::copy_n(payload.begin() + from, chunk, frame.begin() + 1);
    expect(t.frame(p) == frame, "writeDataByPackage: wrong frame " + std::to_string(p));
  }
}

void readDataByPackage(Input& in, Call& c) {
  // When both small ranges are drawn, the frames add up to at most 40 * 65 = 2600 bytes, ID bytes
  // included.
  const std::uint32_t packet = in.chance(5) ? in.in<std::uint32_t>(0, 64) : in.length();
  const std::uint32_t count = in.chance(5) ? in.in<std::uint32_t>(0, 40) : in.length();
  // 0xFFFFFFFF is refused because packet + 1 would wrap in 32 bits. The product is formed in 64
  // bits, where two 32-bit factors cannot overflow.
  const bool accepted = packet != 0 && packet != 0xFFFFFFFF &&
                        std::uint64_t{count} * (std::uint64_t{packet} + 1) <= staging && c.running;
  // A refused call may deliver nothing, so a small buffer will do; sizing it by the refused
  // product could ask for an enormous block.
  Guarded out(accepted ? std::size_t{packet} * count : 16, 0xEE, in.chance(4));
  const sim::Device* device = c.device();
  std::vector<sim::Read> reads;
  if (device) reads.assign(device->reads.begin(), device->reads.end());
  calling("readDataByPackage(" + std::to_string(packet) + ", " + std::to_string(count) + ")");
  Transfers t;
  const bool ok = c.object.readDataByPackage(out.data(), packet, count);
  out.check();
  expect(accepted || t.made() == 0, "readDataByPackage: a refused call read");
  expect(!ok || accepted, "readDataByPackage: success of a refused call");
  Bytes expected(out.size(), 0xEE);
  if (ok) {
    expect(t.made() == count && reads.size() >= count, "readDataByPackage: wrong number of reads");
    for (std::size_t i = 0; i < count; ++i) {
      // The leading 0 stands in for the ID and is dropped on the next line, so its value does not
      // matter. Packet i lands at i * packet, with zeros after a short report.
      const Bytes frame = answered(std::size_t{packet} + 1, 0, reads[i].bytes);
      std::copy(frame.begin() + 1, frame.end(), expected.begin() + i * packet);
    }
  }
  // After a failure the whole buffer must still hold its fill, even if earlier packets had already
  // been read.
  expect(out.contents() == expected, "readDataByPackage: wrong delivery");
}

// The layout of the object's interface: true only with the record filled from the
// capabilities the platform gave; false with the record untouched.
void layout(Input& in, Call& c) {
  ZHidLayout record;
  // The fill makes an untouched record recognisable. The size is set afterwards, since the fill
  // would overwrite it.
  std::memset(&record, 0xEE, sizeof record);
  record.size = in.chance(6) ? sizeof record : in.in<std::uint32_t>(0, 2 * sizeof record);
  const std::uint32_t size = record.size;
  const sim::Device* device = c.device();
  calling("getLayout(" + std::to_string(size) + ")");
  const bool ok = c.object.getLayout(record);
  if (ok) {
    // A size larger than the record is valid too; on success the call must set it back to the size
    // of the record it filled.
    expect(size >= sizeof record && device != nullptr && !device->failCaps, "getLayout: true without a layout");
    expect(record.size == sizeof record, "getLayout: the record's size");
    if (device) expect(record.usage == device->caps.Usage && record.inputReportByteLength == device->caps.InputReportByteLength,
                       "getLayout: a layout that is not the device's");
  } else {
    expect(record.size == size && record.usage == 0xEEEE, "getLayout: a failure touched the record");
  }
}

// A type of its own, so that catching it proves the exception came from the callback below.
struct Marker {};

void walk(Input& in) {
  // 0 means never for both limits, as delivered is at least 1 by the time it is compared. If both
  // name the same delivery, the throw wins.
  const int throwAt = in.chance(1) ? in.in<int>(1, 4) : 0;
  const int stopAt = in.chance(2) ? in.in<int>(1, 4) : 0;
  // Invoking an empty std::function throws std::bad_function_call. With no device to deliver it is
  // not invoked, so a normal return is accepted as well.
  const bool empty = in.in<int>(0, 15) == 0;
  int delivered = 0;
  ZHID::ZHIDTools::Callback callback;
  if (!empty)
    callback = [&](ZHID::ZHidDetail d, bool& keepGoing) {
      ++delivered;
      expect(d.capAbilitiesValue.size() <= 10 && d.deviceName.size() <= 64,
             "enumSystemHid: detail beyond its limits");
      if (delivered == throwAt) throw Marker{};
      if (delivered == stopAt) keepGoing = false;
    };
  calling("enumSystemHid");
  try {
    ZHID::ZHIDTools::enumSystemHid(callback);
    // Reached only on a normal return, so the delivery that was to throw must not have happened.
    expect(throwAt == 0 || delivered < throwAt, "enumSystemHid: the callback's exception was lost");
  } catch (const Marker&) {
    expect(delivered == throwAt, "enumSystemHid: an exception not the callback's");
  } catch (const std::bad_function_call&) {
    expect(empty, "enumSystemHid: bad_function_call from a callable");
  }
  expect(stopAt == 0 || delivered <= stopAt, "enumSystemHid: went on after keepGoing = false");
  expect(delivered <= static_cast<int>(sim::world().devices.size()), "enumSystemHid: too many");
}

void lifecycle(Input& in, ZHID::ZUSBDevice& object, int which) {
  const auto& devices = sim::world().devices;
  // The test for an empty list also keeps size() - 1 from wrapping.
  const sim::Device* target = devices.empty() ? nullptr : &devices[in.in<std::size_t>(0, devices.size() - 1)];
  switch (which) {
    case 0: {
      const std::uint16_t vid = target ? target->attributes.vendorID : 0x7A01;
      const std::uint16_t pid = target ? target->attributes.productID : 1;
      const std::uint16_t f = in.chance(5) ? 0 : (target ? target->caps.FeatureReportByteLength : 8);
      calling("initDevice");
      // Read before the call, which may change it. A running object must refuse to be initialised
      // again, while a stopped one may fail for other reasons, such as no match.
      const bool running = object.isWork();
      const bool ok = object.initDevice(vid, pid, in.in<std::uint16_t>(1, 2), 0xFF00, f);
      expect(!(running && ok), "initDevice: succeeded on a running object");
      expect(!ok || object.isWork(), "initDevice: success without running");
      break;
    }
    case 1: {
      std::string path = target ? target->path : "\\\\?\\hid#none";
      if (in.chance(2)) std::transform(path.begin(), path.end(), path.begin(), ::toupper);
      calling("initDevice3");
      const bool ok = object.initDevice3(path);
      expect(!ok || object.isWork(), "initDevice3: success without running");
      break;
    }
    case 2: {
      ZHID::ZHidDetail d = object.getDeviceDetail();
      // Lengths unrelated to the device's own let later transfers meet report sizes on both sides
      // of the limits their models test.
      d.capAbilities.FeatureReportByteLength = in.reportLength();
      d.capAbilities.InputReportByteLength = in.reportLength();
      d.capAbilities.OutputReportByteLength = in.reportLength();
      // Without value capabilities the model expects report ID 0.
      if (in.chance(2)) d.capAbilitiesValue.clear();
      if (target && in.chance(3)) d.devicePath = target->path;
      calling("setDeviceDetail");
      const bool running = object.isWork();
      // Must return true on a stopped object and false on a running one.
      expect(object.setDeviceDetail(d) != running, "setDeviceDetail: against the running state");
      break;
    }
    case 3:
      calling("startDevice");
      // Only a second start has a fixed result; the first may fail to open the device, so its
      // result is left unchecked.
      if (object.isWork()) expect(!object.startDevice(), "startDevice: twice");
      else object.startDevice();
      break;
    case 4:
      calling("stopDevice");
      // Stopping must succeed on an object that is already stopped, too. The left operand runs
      // first, so isWork() sees the state after the stop.
      expect(object.stopDevice() && !object.isWork(), "stopDevice");
      expect(object.getWriteHandle() == INVALID_HANDLE_VALUE &&
             object.getReadHandle() == INVALID_HANDLE_VALUE, "stopDevice: a handle left");
      break;
    default:
      calling("printDetail");
      object.printDetail();
      break;
  }
}

}  // namespace

// Performs one step chosen by the input: 0 creates an object, 1 deletes one, 2 to 7 go to
// lifecycle as 0 to 5, 8 to 18 call a transfer or the layout, and 19 and 20 walk the interfaces.
void classCall(Input& in, Held& held) {
  const int which = in.in<int>(0, 20);
  // With no object held, any choice creates one, so the draw of pick below has a valid range. With
  // three held, choice 0 does nothing.
  if (which == 0 || held.objects.empty()) {
    if (held.objects.size() < 3) {
      calling("new ZUSBDevice");
      held.objects.push_back(std::make_unique<ZHID::ZUSBDevice>());
    }
    return;
  }
  const std::size_t pick = in.in<std::size_t>(0, held.objects.size() - 1);
  ZHID::ZUSBDevice& object = *held.objects[pick];
  if (which == 1) {
    calling("delete ZUSBDevice");
    // The reference taken above is dead after this, hence the return.
    held.objects.erase(held.objects.begin() + static_cast<std::ptrdiff_t>(pick));
    return;
  }
  if (which < 8) return lifecycle(in, object, which - 2);
  // Built only once lifecycle steps are out of the way: those change the state that this snapshot
  // records.
  Call c(object);
  switch (which) {
    case 8: return sendFeature(in, c);
    case 9: return readFeature(in, c);
    case 10: return sendOutputReport(in, c);
    case 11: return readInputReport(in, c);
    case 12: return writeData(in, c, false);
    case 13: return readData(in, c, false);
    case 14: return writeData(in, c, true);
    case 15: return readData(in, c, true);
    case 16: return writeDataByPackage(in, c);
    case 17: return readDataByPackage(in, c);
    case 18: return layout(in, c);
    default: return walk(in);
  }
}

}  // namespace fuzz
