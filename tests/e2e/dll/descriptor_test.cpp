// The rebuilt report descriptor over a corpus of descriptors of real kinds
// (tests/e2e/descriptors/corpus.txt): each corpus device is served, its descriptor
// rebuilt through the DLL and served again as a device of its own (VID 7A41, same PID),
// and the two compared through the HID parser: capabilities, collection nodes, button
// and value capabilities (every field a descriptor determines) and each field's bits.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::Bytes;

constexpr std::uint16_t rebuiltVendor = 0x7A41;
const char* corpusPath = nullptr;  // the first argument

struct Served {
  std::string path, rebuiltPath;
  Bytes descriptor;
};

// The corpus and its rebuilds, served once for all cases.
class Corpus {
 public:
  static Corpus& get() {
    static Corpus corpus;
    return corpus;
  }
  const zhid_fixture_set* set() const { return set_; }
  std::map<std::string, Served> served;
  std::string failure;

  ~Corpus() {
    if (set_ == nullptr) return;
    for (std::size_t i = 0; i < set_->count; ++i) {
      zhid_fixture_remove_ids(set_->devices[i].vendor_id, set_->devices[i].product_id, e2e::deviceWaitMs);
      zhid_fixture_remove_ids(rebuiltVendor, set_->devices[i].product_id, e2e::deviceWaitMs);
    }
    zhid_fixture_free(set_);
  }

 private:
  Corpus() {
    set_ = corpusPath ? zhid_fixture_load(corpusPath) : nullptr;
    if (set_ == nullptr) {
      failure = std::string("corpus: ") + zhid_fixture_error();
      return;
    }
    if (!serve(*set_)) return;
    auto rebuilt = std::make_unique<zhid_fixture_device[]>(set_->count);
    for (std::size_t i = 0; i < set_->count; ++i) {
      const zhid_fixture_device& d = set_->devices[i];
      Served& s = served[d.tag];
      char path[ZHID_FIXTURE_MAX_PATH];
      if (zhid_fixture_device_path(&d, path, sizeof path) != 1) continue;
      s.path = path;
      s.descriptor = ZHID::ZHIDTools::getPathReportDescriptor(path);
      zhid_fixture_device& r = rebuilt[i];
      r = d;
      std::snprintf(r.tag, sizeof r.tag, "r%s", d.tag);
      r.vendor_id = rebuiltVendor;
      r.descriptor_length = s.descriptor.size();
      std::memcpy(r.descriptor, s.descriptor.data(), s.descriptor.size());
    }
    zhid_fixture_set again{set_->count, rebuilt.get()};
    if (!serve(again)) return;
    for (std::size_t i = 0; i < set_->count; ++i) {
      char path[ZHID_FIXTURE_MAX_PATH];
      if (zhid_fixture_device_path(&rebuilt[i], path, sizeof path) == 1)
        served[set_->devices[i].tag].rebuiltPath = path;
    }
  }

  bool serve(const zhid_fixture_set& set) {
    std::vector<zhid_fixture_outcome> outcomes(set.count);
    zhid_fixture_install_each(&set, nullptr, e2e::deviceWaitMs, outcomes.data());
    for (std::size_t i = 0; i < set.count; ++i)
      if (!outcomes[i].up) failure += std::string(set.devices[i].tag) + " not up: " + outcomes[i].reason + "\n";
    return true;
  }

  zhid_fixture_set* set_ = nullptr;
};

std::string hex(const Bytes& bytes) {
  std::ostringstream out;
  for (std::uint8_t b : bytes) out << std::hex << (b < 16 ? "0" : "") << int(b) << ' ';
  return out.str();
}

// The parser's view of the interface at path, one line an item, in the parser's order.
std::vector<std::string> parserView(const std::string& path) {
  std::vector<std::string> lines;
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {"cannot open " + path};
  PHIDP_PREPARSED_DATA pp = nullptr;
  if (!HidD_GetPreparsedData(h, &pp)) {
    CloseHandle(h);
    return {"no preparsed data"};
  }
  HIDP_CAPS c{};
  HidP_GetCaps(pp, &c);
  std::ostringstream o;
  o << "caps " << std::hex << c.UsagePage << ':' << c.Usage << std::dec << " lengths " << c.InputReportByteLength
    << '/' << c.OutputReportByteLength << '/' << c.FeatureReportByteLength << " nodes " << c.NumberLinkCollectionNodes
    << " in " << c.NumberInputButtonCaps << '/' << c.NumberInputValueCaps << '/' << c.NumberInputDataIndices
    << " out " << c.NumberOutputButtonCaps << '/' << c.NumberOutputValueCaps << '/' << c.NumberOutputDataIndices
    << " feature " << c.NumberFeatureButtonCaps << '/' << c.NumberFeatureValueCaps << '/'
    << c.NumberFeatureDataIndices;
  lines.push_back(o.str());

  std::vector<HIDP_LINK_COLLECTION_NODE> nodes(c.NumberLinkCollectionNodes);
  ULONG n = static_cast<ULONG>(nodes.size());
  HidP_GetLinkCollectionNodes(nodes.data(), &n, pp);
  for (ULONG i = 0; i < n; ++i) {
    const HIDP_LINK_COLLECTION_NODE& x = nodes[i];
    std::ostringstream l;
    l << "node " << i << ' ' << std::hex << x.LinkUsagePage << ':' << x.LinkUsage << std::dec << " parent " << x.Parent
      << " children " << x.NumberOfChildren << " next " << x.NextSibling << " first " << x.FirstChild << " type "
      << unsigned(x.CollectionType) << " alias " << unsigned(x.IsAlias);
    lines.push_back(l.str());
  }
  const HIDP_REPORT_TYPE types[] = {HidP_Input, HidP_Output, HidP_Feature};
  const USHORT buttonCounts[] = {c.NumberInputButtonCaps, c.NumberOutputButtonCaps, c.NumberFeatureButtonCaps};
  const USHORT valueCounts[] = {c.NumberInputValueCaps, c.NumberOutputValueCaps, c.NumberFeatureValueCaps};
  for (int k = 0; k < 3; ++k) {
    std::vector<HIDP_BUTTON_CAPS> buttons(buttonCounts[k] + 1);
    USHORT bn = buttonCounts[k];
    if (bn) HidP_GetButtonCaps(types[k], buttons.data(), &bn, pp);
    for (USHORT i = 0; i < bn; ++i) {
      const HIDP_BUTTON_CAPS& b = buttons[i];
      USHORT count = 0;
      std::memcpy(&count, &b.Reserved[0], sizeof count);
      std::ostringstream l;
      l << "button " << k << ' ' << i << " id " << unsigned(b.ReportID) << ' ' << std::hex << b.UsagePage << ':'
        << b.Range.UsageMin << '-' << b.Range.UsageMax << std::dec << " range " << unsigned(b.IsRange) << " alias "
        << unsigned(b.IsAlias) << " bits 0x" << std::hex << b.BitField << std::dec << " link " << b.LinkCollection
        << ' ' << std::hex << b.LinkUsagePage << ':' << b.LinkUsage << std::dec << " abs " << unsigned(b.IsAbsolute)
        << " count " << count << " strings " << unsigned(b.IsStringRange) << ' ' << b.Range.StringMin << '-'
        << b.Range.StringMax << " designators " << unsigned(b.IsDesignatorRange) << ' ' << b.Range.DesignatorMin
        << '-' << b.Range.DesignatorMax << " data " << b.Range.DataIndexMin << '-' << b.Range.DataIndexMax;
      lines.push_back(l.str());
    }
    std::vector<HIDP_VALUE_CAPS> values(valueCounts[k] + 1);
    USHORT vn = valueCounts[k];
    if (vn) HidP_GetValueCaps(types[k], values.data(), &vn, pp);
    for (USHORT i = 0; i < vn; ++i) {
      const HIDP_VALUE_CAPS& v = values[i];
      std::ostringstream l;
      l << "value " << k << ' ' << i << " id " << unsigned(v.ReportID) << ' ' << std::hex << v.UsagePage << ':'
        << v.Range.UsageMin << '-' << v.Range.UsageMax << std::dec << " range " << unsigned(v.IsRange) << " alias "
        << unsigned(v.IsAlias) << " bits 0x" << std::hex << v.BitField << std::dec << " link " << v.LinkCollection
        << ' ' << std::hex << v.LinkUsagePage << ':' << v.LinkUsage << std::dec << " abs " << unsigned(v.IsAbsolute)
        << " null " << unsigned(v.HasNull) << " size " << v.BitSize << " count " << v.ReportCount << " unit 0x"
        << std::hex << v.Units << " exp 0x" << v.UnitsExp << std::dec << " logical " << v.LogicalMin << ".."
        << v.LogicalMax << " physical " << v.PhysicalMin << ".." << v.PhysicalMax << " strings "
        << unsigned(v.IsStringRange) << ' ' << v.Range.StringMin << '-' << v.Range.StringMax << " designators "
        << unsigned(v.IsDesignatorRange) << ' ' << v.Range.DesignatorMin << '-' << v.Range.DesignatorMax << " data "
        << v.Range.DataIndexMin << '-' << v.Range.DataIndexMax;
      lines.push_back(l.str());
    }
  }
  HidD_FreePreparsedData(pp);
  CloseHandle(h);
  return lines;
}

// The bits of every field and each report's length as the DLL finds them.
std::vector<std::string> bitView(const std::string& path) {
  std::vector<std::string> lines;
  std::vector<ZHidReport> reports;
  std::vector<ZHidReportField> fields;
  if (!ZHID::ZHIDTools::getPathReports(path, reports) || !ZHID::ZHIDTools::getPathReportFields(path, fields))
    return {"no reports"};
  for (const ZHidReport& r : reports) {
    std::ostringstream l;
    l << "report " << unsigned(r.type) << ' ' << unsigned(r.id) << " length " << r.byteLength << " fields "
      << r.fieldCount;
    lines.push_back(l.str());
  }
  for (const ZHidReportField& f : fields) {
    std::ostringstream l;
    l << "field " << unsigned(f.reportType) << ' ' << unsigned(f.reportId) << " at " << f.bitOffset << ' '
      << f.bitSize << 'x' << f.reportCount << " flags 0x" << std::hex << f.flags << ' ' << f.usagePage << ':'
      << f.usageMinimum << '-' << f.usageMaximum << std::dec << " logical " << f.logicalMinimum << ".."
      << f.logicalMaximum << " depth " << unsigned(f.collectionDepth);
    lines.push_back(l.str());
  }
  return lines;
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, TheRebuiltDescriptorServedAgainGivesTheSameParserViewAndBits) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  const Served& s = corpus.served[GetParam()];
  ASSERT_FALSE(s.path.empty());
  ASSERT_FALSE(s.descriptor.empty()) << ZHID::ZHIDTools::lastErrorCode();
  ASSERT_FALSE(s.rebuiltPath.empty()) << hex(s.descriptor);
  EXPECT_EQ(parserView(s.rebuiltPath), parserView(s.path)) << hex(s.descriptor);
  EXPECT_EQ(bitView(s.rebuiltPath), bitView(s.path)) << hex(s.descriptor);
}

INSTANTIATE_TEST_SUITE_P(Corpus, RoundTrip,
                         ::testing::Values("bootkeyboard", "bootmouse", "gamepad", "touch", "consumer", "vendor",
                                           "sensor"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) corpusPath = argv[1];
  return RUN_ALL_TESTS();
}
