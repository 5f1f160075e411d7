// Fault sweep: each operation runs once cleanly to learn its platform calls, then once
// per call with exactly that call failing. Every run must give the documented result and
// console lines and release every handle, set, buffer and preparsed record.
#include <zhid/device.hpp>
#include <zhid/errors.h>
#include <zhid/tools.hpp>
#include <zhid/zhid.h>

#include "sim_test.hpp"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace {

using sim::Bytes;
using sim::Lines;

// What one run gave: the operation's result, the console lines, and notes the operation
// made of what it received (delivered details, counts, bytes).
struct Outcome {
  bool result = false;
  Lines lines;
  std::vector<std::string> notes;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.result == b.result && a.lines == b.lines && a.notes == b.notes;
}

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << (o.result ? "true" : "false") << " lines{";
  for (const std::string& l : o.lines) out << '"' << l << "\" ";
  out << "} notes{";
  for (const std::string& n : o.notes) out << '"' << n << "\" ";
  return out << '}';
}

using WorldChange = std::function<void(sim::World&)>;

// The expected outcome when one call fails: fixed, or that of a clean run on a changed
// world (a product string fetch that fails is a device without product string), with the
// failure's own lines after that run's.
struct Expect {
  std::optional<Outcome> fixed;
  WorldChange like;
  Lines extra;
};

Expect fails(bool result, Lines lines = {}, std::vector<std::string> notes = {}) {
  return {Outcome{result, std::move(lines), std::move(notes)}, {}, {}};
}
Expect like(WorldChange change, Lines extra = {}) { return {std::nullopt, std::move(change), std::move(extra)}; }
const Expect asClean = like([](sim::World&) {});

void noProduct(sim::World& w) { w.devices[0].product.clear(); }
void noCaps(sim::World& w) { w.devices[0].caps = HIDP_CAPS{}; }
WorldChange without(std::size_t device) {
  return [device](sim::World& w) { w.devices.erase(w.devices.begin() + static_cast<std::ptrdiff_t>(device)); };
}
WorldChange on(std::size_t device, void (*change)(sim::Device&)) {
  return [device, change](sim::World& w) { change(w.devices[device]); };
}

std::string noteOf(const ZHID::ZHidDetail& d) {
  std::ostringstream out;
  out << d.devicePath << '|' << d.deviceName << '|' << d.vendorID << '|' << d.capAbilities.Usage
      << '|' << d.capAbilities.FeatureReportByteLength << '|' << d.capAbilitiesValue.size();
  return out.str();
}

// "name#n": the n-th call of that name in the clean run's trace.
std::vector<std::string> labels(const std::vector<std::string>& trace) {
  std::map<std::string, int> seen;
  std::vector<std::string> result;
  for (const std::string& name : trace) result.push_back(name + "#" + std::to_string(++seen[name]));
  return result;
}

class Sweep : public sim::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    setup_ = [](sim::World& w) {
      sim::Device a = sim::device("\\\\?\\hid#a", 0x1234, 0x0001, 1, 0xFF00, 8, 9, 9);
      a.featureValueCaps = {sim::valueCap(2)};
      a.product = sim::units("Alpha");
      a.featureReply = {2, 1, 2, 3, 4, 5, 6, 7};
      a.inputReply = {4, 1, 2, 3, 4, 5, 6, 7, 8};
      w.devices = {a};
    };
  }

  // Runs op once in a fresh world: prepare's calls are neither counted nor failed.
  Outcome run(const WorldChange& change, std::uint64_t failCall, std::vector<std::string>* trace) {
    sim::reset();
    setup_(w);
    if (change) change(w);
    notes_.clear();
    if (prepare_) prepare_();
    lines();
    w.calls = 0;
    w.callTrace.clear();
    w.traceCalls = true;
    w.failCall = failCall;
    Outcome outcome;
    outcome.result = op_();
    w.failCall = 0;
    outcome.lines = lines();  // what finish_ prints (a destructor's line) is not the op's
    outcome.notes = notes_;
    if (finish_) finish_();
    if (trace) *trace = w.callTrace;
    EXPECT_EQ(w.openHandles(), 0) << "call " << failCall << ": handles left open";
    EXPECT_EQ(w.badCloses, 0) << "call " << failCall;
    EXPECT_EQ(w.setsOpen, 0) << "call " << failCall << ": sets left open";
    EXPECT_EQ(w.preparsedHeld, 0) << "call " << failCall << ": preparsed data held";
    EXPECT_EQ(w.blocksHeld, 0) << "call " << failCall << ": detail buffers held";
    return outcome;
  }

  // The sweep itself: every failable call of the clean run must be in the table.
  void sweep(const std::map<std::string, Expect>& table) {
    std::vector<std::string> trace;
    const Outcome clean = run({}, 0, &trace);
    const std::vector<std::string> names = labels(trace);
    ASSERT_FALSE(names.empty());
    for (std::size_t k = 1; k <= names.size(); ++k) {
      const std::string& name = names[k - 1];
      auto found = table.find(name);
      ASSERT_NE(found, table.end()) << "no expectation for a failure of " << name;
      const Expect& expect = found->second;
      Outcome expected = expect.fixed ? *expect.fixed : run(expect.like, 0, nullptr);
      expected.lines.insert(expected.lines.end(), expect.extra.begin(), expect.extra.end());
      EXPECT_EQ(run({}, k, nullptr), expected) << "with " << name << " failing";
    }
    EXPECT_EQ(names.size(), table.size()) << "the table names calls the operation never makes";
    EXPECT_TRUE(clean.result);
  }

  void note(std::string text) { notes_.push_back(std::move(text)); }

  WorldChange setup_;
  std::function<void()> prepare_;
  std::function<bool()> op_;
  std::function<void()> finish_;
  std::unique_ptr<ZHID::ZUSBDevice> device_;
  ZHidDevice* flat_ = nullptr;

 private:
  std::vector<std::string> notes_;
};

// The discovery steps of the one device, as the walk and the listing meet them. A device
// left out is no detail for the walk and a count of 0 for the listing (its result true).
std::map<std::string, Expect> discoverySteps(bool listing) {
  const std::vector<std::string> none = listing ? std::vector<std::string>{"0"}
                                                : std::vector<std::string>{};
  auto leftOut = [&](Lines printed) { return fails(listing, std::move(printed), none); };
  return {
      {"openHidInterfaces#1", leftOut({})},
      {"enumInterface#1", leftOut({})},
      {"interfaceDetailSize#1", leftOut({"error : SetupDiGetDeviceInterfaceDetail"})},
      {"allocate#1", fails(false, {"memory low!"},  // the count is not touched
                           listing ? std::vector<std::string>{"7"} : std::vector<std::string>{})},
      {"interfaceDetail#1", leftOut({"error : SetupDiGetDeviceInterfaceDetail"})},
      {"open#1", leftOut({"error : CreateFile "})},
      {"getAttributes#1", leftOut({"error : HidD_GetAttributes "})},
      {"getProductString#1", like(noProduct)},
      {"getPreparsedData#1", leftOut({})},
      {"getCaps#1", like(noCaps)},
      {"getFeatureValueCaps#1", leftOut({})},
      {"enumInterface#2", asClean},
  };
}

TEST_F(Sweep, Walk) {
  op_ = [this] {
    bool any = false;
    ZHID::ZHIDTools::enumSystemHid([&](ZHID::ZHidDetail d, bool&) {
      note(noteOf(d));
      any = true;
    });
    return any;
  };
  sweep(discoverySteps(false));
}

// With two devices a failure at the first leaves it out and the walk goes on to the
// second; a failure at the second comes after the first was delivered.
TEST_F(Sweep, WalkGoesOnPastEachFailure) {
  setup_ = [](sim::World& w) {
    sim::Device a = sim::device("\\\\?\\hid#a", 0x1234, 0x0001);
    a.product = sim::units("Alpha");
    sim::Device b = sim::device("\\\\?\\hid#b", 0x1234, 0x0002);
    b.featureValueCaps = {sim::valueCap(3)};
    b.product = sim::units("Beta");
    w.devices = {a, b};
  };
  op_ = [this] {
    ZHID::ZHIDTools::enumSystemHid([&](ZHID::ZHidDetail d, bool&) { note(noteOf(d)); });
    return true;
  };
  const Lines detailError{"error : SetupDiGetDeviceInterfaceDetail"};
  auto noProductString = [](sim::Device& d) { d.product.clear(); };
  auto noCapabilities = [](sim::Device& d) { d.caps = HIDP_CAPS{}; };
  std::map<std::string, Expect> table{
      {"openHidInterfaces#1", fails(true)},
      {"enumInterface#1", fails(true)},
      {"enumInterface#2", like(without(1))},
      {"enumInterface#3", asClean},
  };
  for (int n : {1, 2}) {
    const std::size_t device = static_cast<std::size_t>(n - 1);
    const std::string at = "#" + std::to_string(n);
    table.emplace("interfaceDetailSize" + at, like(without(device), detailError));
    table.emplace("allocate" + at, like(n == 1 ? WorldChange([](sim::World& w) { w.devices.clear(); })
                                               : without(1),
                                        {"memory low!"}));
    table.emplace("interfaceDetail" + at, like(without(device), detailError));
    table.emplace("open" + at, like(without(device), {"error : CreateFile "}));
    table.emplace("getAttributes" + at, like(without(device), {"error : HidD_GetAttributes "}));
    table.emplace("getProductString" + at, like(on(device, noProductString)));
    table.emplace("getPreparsedData" + at, like(without(device)));
    table.emplace("getCaps" + at, like(on(device, noCapabilities)));
    table.emplace("getFeatureValueCaps" + at, like(without(device)));
  }
  sweep(table);
}

TEST_F(Sweep, Listing) {
  op_ = [this] {
    ZHidInfo record{};
    ZHidInfo* list = &record;
    std::uint16_t count = 7;
    const bool ok = getSystemHid(&list, 1, &count);
    note(std::to_string(count));
    if (ok && count != 0) note(std::string(record.devicePath) + "|" + record.deviceName);
    return ok;
  };
  sweep(discoverySteps(true));
}

// A find that fails at the one device finds nothing; the opens of the start follow it.
std::map<std::string, Expect> initSteps(const Lines& found) {
  std::map<std::string, Expect> table = discoverySteps(false);
  table.erase("enumInterface#2");  // the walk stops at the match
  Lines sendFailed = found, receiveFailed = found;
  sendFailed.insert(sendFailed.end(), {"error : CreateFile", "打开写入句柄失败"});
  receiveFailed.insert(receiveFailed.end(), {"error : CreateFile", "打开读取句柄失败"});
  table.emplace("open#2", fails(false, sendFailed));
  table.emplace("open#3", fails(false, receiveFailed));
  // The start's read of the reports for the by-ID calls: without them it starts all the same.
  table.emplace("getPreparsedData#2", asClean);
  table.emplace("getCaps#2", asClean);
  return table;
}

class InitSweep : public Sweep {
 protected:
  // The clean run's lines up to the start, to which a failed open adds its two.
  Lines cleanFind(const std::function<bool(ZHID::ZUSBDevice&)>& init) {
    sim::reset();
    setup_(w);
    lines();
    ZHID::ZUSBDevice probe;
    lines();
    EXPECT_TRUE(init(probe));
    return lines();
  }

  void classSweep(const std::function<bool(ZHID::ZUSBDevice&)>& init) {
    const Lines found = cleanFind(init);
    prepare_ = [this] { device_ = std::make_unique<ZHID::ZUSBDevice>(); };
    op_ = [this, init] { return init(*device_); };
    finish_ = [this] { device_.reset(); };
    sweep(initSteps(found));
  }

  // A flat creation prints "+USBDevice" first and, failing, "~USBDevice" last; the lines
  // of a success are the class's, checked there.
  void flatSweep(const std::function<ZHidDevice*()>& create,
                 const std::function<bool(ZHID::ZUSBDevice&)>& asClass) {
    std::map<std::string, Expect> table = initSteps(cleanFind(asClass));
    for (auto& entry : table) {
      if (!entry.second.fixed) continue;
      Lines& l = entry.second.fixed->lines;
      l.insert(l.begin(), "+USBDevice");
      if (!entry.second.fixed->result) l.push_back("~USBDevice");
    }
    op_ = [this, create] {
      flat_ = create();
      if (flat_ == nullptr) return false;
      lines();
      return true;
    };
    finish_ = [this] {
      destroyDevice(flat_);
      flat_ = nullptr;
    };
    sweep(table);
  }
};

TEST_F(InitSweep, ClassInitDevice) {
  classSweep([](ZHID::ZUSBDevice& d) { return d.initDevice(0x1234, 0x0001, 1, 0xFF00, 0); });
}

TEST_F(InitSweep, ClassInitDevice3) {
  classSweep([](ZHID::ZUSBDevice& d) { return d.initDevice3("\\\\?\\hid#a"); });
}

TEST_F(InitSweep, FlatInitDevice) {
  flatSweep([] { return initDevice(0x1234, 0x0001, 1, 0xFF00); },
            [](ZHID::ZUSBDevice& d) { return d.initDevice(0x1234, 0x0001, 1, 0xFF00, 0); });
}

TEST_F(InitSweep, FlatInitDevice2) {
  flatSweep([] { return initDevice2(0x1234, 0x0001, 1, 0xFF00, 8); },
            [](ZHID::ZUSBDevice& d) { return d.initDevice(0x1234, 0x0001, 1, 0xFF00, 8); });
}

TEST_F(InitSweep, FlatInitDevice3) {
  flatSweep([] { return initDevice3("\\\\?\\hid#a"); },
            [](ZHID::ZUSBDevice& d) { return d.initDevice3("\\\\?\\hid#a"); });
}

TEST_F(Sweep, RawFamily) {
  op_ = [] {
    ZHidRawHandle handle = initDevice4("\\\\?\\hid#a");
    if (handle == nullptr) return false;
    Bytes report{2, 1, 2, 3, 4, 5, 6, 7};
    const bool sent = sendFeature1(handle, report.data(), 8);
    const bool read = readFeature1(handle, report.data(), 8);
    zhid::platform::close(handle);
    return sent && read;
  };
  sweep({{"open#1", fails(false, {"[Error] CreateFile code:1117"})},
         {"setFeature#1", fails(false, {"[Error] sendFeature1 code:1117"})},
         {"getFeature#1", fails(false, {"[Error] readFeature1 code:1117"})}});
}

// Transfers of a running device object: each failing call ends the transfer with false,
// after the lines of the frames already moved, and delivers nothing.
class TransferSweep : public Sweep {
 protected:
  void SetUp() override {
    Sweep::SetUp();
    prepare_ = [this] {
      device_ = std::make_unique<ZHID::ZUSBDevice>();
      ASSERT_TRUE(device_->initDevice(0x1234, 0x0001, 1, 0xFF00, 0));
      flat_ = initDevice(0x1234, 0x0001, 1, 0xFF00);
      ASSERT_NE(flat_, nullptr);
    };
    finish_ = [this] {
      device_.reset();
      destroyDevice(flat_);
      flat_ = nullptr;
    };
  }

  void transfer(std::function<bool(Bytes& buffer)> call, const std::map<std::string, Expect>& table) {
    op_ = [this, call] {
      Bytes buffer(16, 0xEE);
      const bool ok = call(buffer);
      note(std::string(buffer.begin(), buffer.end()));
      return ok;
    };
    sweep(table);
  }

  // The untouched buffer's note.
  static std::vector<std::string> untouched() { return {std::string(16, '\xEE')}; }
};

TEST_F(TransferSweep, Reports) {
  const Bytes seven{1, 2, 3, 4, 5, 6, 7};
  transfer([&](Bytes&) { return device_->sendFeature(seven.data(), 7); },
           {{"setFeature#1", fails(false, {}, untouched())}});
  transfer([&](Bytes& b) { return device_->readFeature(b.data()); },
           {{"getFeature#1", fails(false, {}, untouched())}});
  transfer([&](Bytes&) { return device_->sendOutputReport(4, seven.data(), 7); },
           {{"setOutputReport#1", fails(false, {}, untouched())}});
  transfer([&](Bytes& b) { return device_->readInputReport(4, b.data(), 16); },
           {{"getInputReport#1", fails(false, {}, untouched())}});
}

TEST_F(TransferSweep, FlatReports) {
  const Bytes seven{1, 2, 3, 4, 5, 6, 7};
  transfer([&](Bytes&) { return sendFeature(flat_, seven.data(), 7); },
           {{"setFeature#1", fails(false, {}, untouched())}});
  transfer([&](Bytes& b) {
             std::uint32_t length = 99;
             const bool ok = readFeature(flat_, b.data(), &length);
             return ok && length == 7;
           },
           {{"getFeature#1", fails(false, {}, untouched())}});
}

TEST_F(TransferSweep, Data) {
  const Bytes nine(9, 0x33);
  auto readsFive = [this] { w.devices[0].reads = {{{5, 5, 5, 5, 5}}, {{6, 6, 6, 6, 6}}, {{7, 7, 7, 7, 7}}}; };
  std::uint32_t count = 0;
  transfer([&](Bytes&) { return device_->writeData(nine.data(), 9, count); },
           {{"write#1", fails(false, {}, untouched())}});
  transfer([&](Bytes& b) { readsFive(); return device_->readData(b.data(), 9, count); },
           {{"read#1", fails(false, {}, untouched())}});
  transfer([&](Bytes&) { return device_->writeDataByReportId(nine.data(), 9, count); },
           {{"write#1", fails(false, {}, untouched())}});
  transfer([&](Bytes& b) { readsFive(); return device_->readDataByReportId(b.data(), 9, count); },
           {{"read#1", fails(false, {}, untouched())}});
  transfer([&](Bytes&) { return device_->writeDataByPackage(nine.data(), 9, 4); },
           {{"write#1", fails(false, {}, untouched())},
            {"write#2", fails(false, {"writeDataToHandle:"}, untouched())},
            {"write#3", fails(false, {"writeDataToHandle:", "writeDataToHandle:"}, untouched())}});
  transfer([&](Bytes& b) { readsFive(); return device_->readDataByPackage(b.data(), 4, 3); },
           {{"read#1", fails(false, {}, untouched())},
            {"read#2", fails(false, {"readDataFromHandle:"}, untouched())},
            {"read#3", fails(false, {"readDataFromHandle:", "readDataFromHandle:"}, untouched())}});
  using ZHID::ZReadResult;
  transfer([&](Bytes& b) { readsFive(); return device_->readDataTimeout(b.data(), 9, count, 50) == ZReadResult::data; },
           {{"readTimed#1", fails(false, {}, untouched())}});
  transfer([&](Bytes& b) {
             readsFive();
             return device_->readDataByReportIdTimeout(b.data(), 9, count, 50) == ZReadResult::data;
           },
           {{"readTimed#1", fails(false, {}, untouched())}});
  transfer([&](Bytes& b) {
             readsFive();
             return device_->readDataByPackageTimeout(b.data(), 4, 3, 50) == ZReadResult::data;
           },
           {{"readTimed#1", fails(false, {}, untouched())},
            {"readTimed#2", fails(false, {"readDataFromHandle:"}, untouched())},
            {"readTimed#3", fails(false, {"readDataFromHandle:", "readDataFromHandle:"}, untouched())}});
  transfer([&](Bytes&) { return device_->writeDataTimeout(nine.data(), 9, count, 50) == ZReadResult::data; },
           {{"writeTimed#1", fails(false, {}, untouched())}});
  transfer([&](Bytes&) {
             return device_->writeDataByReportIdTimeout(std::uint8_t{2}, nine.data(), 8, count, 50) ==
                    ZReadResult::data;
           },
           {{"writeTimed#1", fails(false, {}, untouched())}});
}

TEST_F(TransferSweep, FlatData) {
  const Bytes nine(9, 0x33);
  transfer([&](Bytes& b) {
             std::uint32_t written = 77;
             const bool ok = writeData(flat_, nine.data(), 9, &written);
             b[0] = static_cast<std::uint8_t>(written);
             return ok;
           },
           {{"write#1", fails(false, {}, {"M" + std::string(15, '\xEE')})}});  // 77: untouched
  transfer([&](Bytes& b) {
             w.devices[0].reads = {{{5, 5}}};
             std::uint32_t read = 77;
             const bool ok = readData(flat_, b.data() + 1, 9, &read);
             b[0] = static_cast<std::uint8_t>(read);
             return ok;
           },
           {{"read#1", fails(false, {}, {"M" + std::string(15, '\xEE')})}});
}

// The layout queries and package writes of a half-started object (its receive open
// failed): the package writes are refused without a platform call, whichever layout step
// fails; a failing step fails the layout, never a record of zeros.
TEST_F(Sweep, LayoutAndPackageWritesOfAHalfStartedObject) {
  const Bytes nine(9, 0x33);
  setup_ = [setup = setup_](sim::World& w) {
    setup(w);
    w.devices[0].failOpenAccess = {zhid::platform::accessReceive};
  };
  prepare_ = [this] {
    device_ = std::make_unique<ZHID::ZUSBDevice>();
    ASSERT_FALSE(device_->initDevice(0x1234, 0x0001, 1, 0xFF00, 0));
  };
  op_ = [&] {
    auto outcome = [&](bool ok) {
      note((ok ? "true " : "false ") + std::to_string(ZHID::ZHIDTools::lastErrorCode()) + " writes " +
           std::to_string(w.transfersOf(sim::Op::write).size()));
    };
    outcome(device_->writeDataByPackage(nine.data(), 9, 4));
    outcome(::writeDataByPackage(reinterpret_cast<ZHidDevice*>(device_.get()), 2, nine.data(), 9, 4));
    ZHidLayout layout;
    std::memset(&layout, 0xEE, sizeof layout);
    layout.size = sizeof layout;
    const bool ok = device_->getLayout(layout);
    note("output " + std::to_string(layout.outputReportByteLength));
    return ok;
  };
  finish_ = [this] { device_.reset(); };
  const std::string refused = "false " + std::to_string(ZHID_ERROR_NOT_RUNNING) + " writes 0";
  const Expect failed = fails(false, {}, {refused, refused, "output 61166"});  // 0xEEEE: untouched
  sweep({{"open#1", failed}, {"getPreparsedData#1", failed}, {"getCaps#1", failed}});
}

// A device object's first presence query asks the setup service; whichever of its calls
// fails, the query cannot tell and counts the device as present, never as removed.
TEST_F(Sweep, FirstPresenceQuery) {
  prepare_ = [this] {
    device_ = std::make_unique<ZHID::ZUSBDevice>();
    ASSERT_TRUE(device_->initDevice(0x1234, 0x0001, 1, 0xFF00, 0));
  };
  op_ = [this] { return device_->isPresent(); };
  finish_ = [this] { device_.reset(); };
  sweep({{"openHidInterfaces#1", fails(true)},
         {"enumInterface#1", fails(true)},
         {"interfaceDetailSize#1", fails(true)},
         {"allocate#1", fails(true)},
         {"interfaceDetail#1", fails(true)}});
}

}  // namespace
