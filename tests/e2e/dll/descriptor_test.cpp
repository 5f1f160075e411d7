// The rebuilt report descriptor over a corpus of descriptors of real kinds
// (tests/e2e/descriptors/corpus.txt): each corpus device is served, its descriptor
// rebuilt through the DLL and served again as a device of its own (VID 7A41, same PID),
// and the two compared through the HID parser: capabilities, collection nodes, button
// and value capabilities (every field a descriptor determines) and each field's bits.
#include <zhid/zhid.h>
#include <zhid/zhid.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::Bytes;

// Rebuilt devices keep their product IDs, so this vendor ID alone separates them from their
// originals.
constexpr std::uint16_t rebuiltVendor = 0x7A41;
// Set in main before the tests run, because the corpus is loaded once, at the first Corpus::get().
// While it is null nothing is loaded and the failure text is set instead.
const char* corpusPath = nullptr;  // the first argument

// What one corpus device left behind. An empty member marks the step that did not succeed: no
// interface found, no descriptor rebuilt, or no interface for the rebuilt device. The tests assert
// on these before they compare anything.
struct Served {
  std::string path, rebuiltPath;
  Bytes descriptor;
};

// The corpus and its rebuilds, served once for all cases.
class Corpus {
 public:
  // The first test to call this pays for serving both sets. The static object is destroyed at
  // process exit, after the tests, and that is when the devices go away.
  static Corpus& get() {
    static Corpus corpus;
    return corpus;
  }
  const zhid_fixture_set* set() const { return set_; }
  // Keyed by the corpus tag. Looking up an unknown tag with [] adds an empty record, so a mistyped
  // tag shows as an empty path, not as a crash.
  std::map<std::string, Served> served;
  // Empty when the corpus loaded and every device of both sets came up. Each test that uses the
  // corpus asserts this first, so one missing device fails them all with its reason.
  std::string failure;

  // Each device is removed under its own vendor ID and under the rebuilt one. The set is freed
  // last, because the loop reads the IDs from it.
  ~Corpus() {
    if (set_ == nullptr) return;
    for (std::size_t i = 0; i < set_->count; ++i) {
      zhid_fixture_remove_ids(set_->devices[i].vendor_id, set_->devices[i].product_id, e2e::deviceWaitMs);
      zhid_fixture_remove_ids(rebuiltVendor, set_->devices[i].product_id, e2e::deviceWaitMs);
    }
    zhid_fixture_free(set_);
  }

 private:
  // Works in two passes, since a rebuilt device can be made only from an original that is already
  // up: serve the corpus, rebuild each descriptor through the DLL, serve the rebuilt ones, then
  // look up their paths. Entry i of the rebuilt array always belongs to entry i of the corpus.
  Corpus() {
    set_ = corpusPath ? zhid_fixture_load(corpusPath) : nullptr;
    if (set_ == nullptr) {
      failure = std::string("corpus: ") + zhid_fixture_error();
      return;
    }
    if (!serve(*set_)) return;
    // The second set only points into this array, so it has to live until the last path lookup
    // below. The entries start zeroed.
    auto rebuilt = std::make_unique<zhid_fixture_device[]>(set_->count);
    for (std::size_t i = 0; i < set_->count; ++i) {
      const zhid_fixture_device& d = set_->devices[i];
      Served& s = served[d.tag];
      char path[ZHID_FIXTURE_MAX_PATH];
      // Without exactly one matching interface the record's path stays empty, and the tests of
      // that tag stop at their assertion on it.
      if (zhid_fixture_device_path(&d, path, sizeof path) != 1) continue;
      s.path = path;
      s.descriptor = ZHID::ZHIDTools::getPathReportDescriptor(path);
      zhid_fixture_device& r = rebuilt[i];
      // The whole record is copied first and then changed, so everything but tag, vendor ID and
      // descriptor is the same for both devices and a difference in the views comes from the
      // descriptor.
      r = d;
      std::snprintf(r.tag, sizeof r.tag, "r%s", d.tag);
      r.vendor_id = rebuiltVendor;
      r.descriptor_length = s.descriptor.size();
      std::memcpy(r.descriptor, s.descriptor.data(), s.descriptor.size());
    }
    zhid_fixture_set again{set_->count, rebuilt.get()};
    if (!serve(again)) return;
    // The results are filed under the original's tag, not the rebuilt device's own, so that one
    // record holds both paths to compare.
    for (std::size_t i = 0; i < set_->count; ++i) {
      char path[ZHID_FIXTURE_MAX_PATH];
      if (zhid_fixture_device_path(&rebuilt[i], path, sizeof path) == 1)
        served[set_->devices[i].tag].rebuiltPath = path;
    }
  }

  // Tries the whole set and judges it by the outcome of each device. Those that did not come up
  // add a line each to failure, so a run names all of them and not just the first.
  bool serve(const zhid_fixture_set& set) {
    std::vector<zhid_fixture_outcome> outcomes(set.count);
    zhid_fixture_install_each(&set, nullptr, e2e::deviceWaitMs, outcomes.data());
    for (std::size_t i = 0; i < set.count; ++i)
      if (!outcomes[i].up) failure += std::string(set.devices[i].tag) + " not up: " + outcomes[i].reason + "\n";
    return true;
  }

  zhid_fixture_set* set_ = nullptr;
};

// Two digits and a space a byte, so 5 gives "05 ". The cast to int matters: a uint8_t would be
// streamed as a character.
std::string hex(const Bytes& bytes) {
  std::ostringstream out;
  for (std::uint8_t b : bytes) out << std::hex << (b < 16 ? "0" : "") << int(b) << ' ';
  return out.str();
}

// The parser's view of the interface at path, one line an item, in the parser's order.
std::vector<std::string> parserView(const std::string& path) {
  std::vector<std::string> lines;
  // Access 0 opens the interface for queries only, which is all the parsed data needs, and the
  // share flags let it succeed beside other open handles.
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // The path is part of the line, so two interfaces that both fail to open still compare unequal.
  if (h == INVALID_HANDLE_VALUE) return {"cannot open " + path};
  PHIDP_PREPARSED_DATA pp = nullptr;
  if (!HidD_GetPreparsedData(h, &pp)) {
    CloseHandle(h);
    return {"no preparsed data"};
  }
  HIDP_CAPS c{};
  HidP_GetCaps(pp, &c);
  std::ostringstream o;
  // std::hex stays in force until std::dec, so each line switches back after its usages. A missed
  // switch would print later numbers in the wrong base.
  o << "caps " << std::hex << c.UsagePage << ':' << c.Usage << std::dec << " lengths " << c.InputReportByteLength
    << '/' << c.OutputReportByteLength << '/' << c.FeatureReportByteLength << " nodes " << c.NumberLinkCollectionNodes
    << " in " << c.NumberInputButtonCaps << '/' << c.NumberInputValueCaps << '/' << c.NumberInputDataIndices
    << " out " << c.NumberOutputButtonCaps << '/' << c.NumberOutputValueCaps << '/' << c.NumberOutputDataIndices
    << " feature " << c.NumberFeatureButtonCaps << '/' << c.NumberFeatureValueCaps << '/'
    << c.NumberFeatureDataIndices;
  lines.push_back(o.str());

  std::vector<HIDP_LINK_COLLECTION_NODE> nodes(c.NumberLinkCollectionNodes);
  // Holds the capacity on entry and the number of nodes filled on return, which is what the loop
  // runs over.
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
  // k picks the same report type from all three arrays: 0 input, 1 output, 2 feature. It is also
  // the first number of each button and value line.
  for (int k = 0; k < 3; ++k) {
    std::vector<HIDP_BUTTON_CAPS> buttons(buttonCounts[k] + 1);
    USHORT bn = buttonCounts[k];
    // The parser is not asked when the caps give no buttons of this type. Otherwise bn carries the
    // capacity in and the number of entries out.
    if (bn) HidP_GetButtonCaps(types[k], buttons.data(), &bn, pp);
    for (USHORT i = 0; i < bn; ++i) {
      const HIDP_BUTTON_CAPS& b = buttons[i];
      USHORT count = 0;
      // Copied as raw bytes because the field has no name of its own in the struct used here.
      // Newer Windows headers call it ReportCount.
      std::memcpy(&count, &b.Reserved[0], sizeof count);
      std::ostringstream l;
      // Range is read whether or not IsRange is set. It shares a union with NotRange, whose single
      // Usage lies where UsageMin does. The one-byte fields are cast to unsigned so that they
      // print as numbers and not as characters.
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
      // Size, count and the logical and physical limits are printed along with the usages, so a
      // rebuilt field that kept its usage but lost its scale or sign still differs here.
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

// The first byte past the ID that differs; -1: none. (An index's lowest set bit depends
// on its value, and Wine writes an index a byte at a time.)
long firstChangedByte(const std::vector<char>& before, const std::vector<char>& after) {
  // Byte 0 holds the report ID and is passed over. Both reports must be equally long. With 0 0 0 0
  // before and 0 0 0 5 after, the result is 3.
  for (std::size_t i = 1; i < after.size(); ++i)
    if (after[i] != before[i]) return static_cast<long>(i);
  return -1;
}

// The parser's own reading of each array and of each report's reach, without the DLL:
// for an array, how many distinct usages HidP_SetUsages takes into one report and the
// byte each one changes; for each report type and ID, the end of the highest bit that
// any of its fields sets (the report's length as its fields give it). The caps under Wine
// give no count for an array and the longest report is padded to the caps length, so
// this is where an array rebuilt with too few or too narrow slots shows.
std::vector<std::string> slotView(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {"cannot open " + path};
  PHIDP_PREPARSED_DATA pp = nullptr;
  if (!HidD_GetPreparsedData(h, &pp)) {
    CloseHandle(h);
    return {"no preparsed data"};
  }
  HIDP_CAPS c{};
  HidP_GetCaps(pp, &c);
  const HIDP_REPORT_TYPE types[] = {HidP_Input, HidP_Output, HidP_Feature};
  const USHORT lengths[] = {c.InputReportByteLength, c.OutputReportByteLength, c.FeatureReportByteLength};
  const USHORT buttonCounts[] = {c.NumberInputButtonCaps, c.NumberOutputButtonCaps, c.NumberFeatureButtonCaps};
  const USHORT valueCounts[] = {c.NumberInputValueCaps, c.NumberOutputValueCaps, c.NumberFeatureValueCaps};
  std::vector<std::string> lines;
  for (int k = 0; k < 3; ++k) {
    // A length of 0 means the device has no report of this type, so there is no buffer to offer
    // the parser.
    if (lengths[k] == 0) continue;
    std::map<unsigned, long> reach;  // by ID: one past the highest bit set
    // Gives a report of the full caps length, initialized by the parser for this ID, so each
    // measurement starts without bits left from the one before.
    auto fresh = [&](UCHAR id) {
      std::vector<char> report(lengths[k], 0);
      HidP_InitializeReportForID(types[k], id, pp, report.data(), lengths[k]);
      return report;
    };
    // Starts at bit 8 so that the ID byte does not count as a field. The shift binds tighter than
    // the &, so each step tests one bit. For five LEDs at bits 8 to 12 the highest set bit is 12
    // and the reach becomes 13.
    auto note = [&](UCHAR id, const std::vector<char>& report) {
      for (std::size_t bit = 8; bit < report.size() * 8; ++bit)
        if (report[bit / 8] >> (bit % 8) & 1) reach[id] = std::max(reach[id], static_cast<long>(bit) + 1);
    };
    std::vector<HIDP_BUTTON_CAPS> buttons(buttonCounts[k] + 1);
    USHORT bn = buttonCounts[k];
    if (bn) HidP_GetButtonCaps(types[k], buttons.data(), &bn, pp);
    for (USHORT i = 0; i < bn; ++i) {
      const HIDP_BUTTON_CAPS& b = buttons[i];
      // Bit 1 of a main item's flags is set for a variable field and clear for an array.
      const bool array = (b.BitField & 0x02) == 0;
      std::vector<char> report = fresh(b.ReportID);
      std::ostringstream l;
      unsigned taken = 0;
      // Usages go one by one into the same report, so an array fills slot by slot until the parser
      // refuses. The boot keyboard's array covers usages 0 to 0x65: 0 is skipped, 1 to 6 land in
      // bytes 3 to 8, the seventh is refused and taken stays 6. The limit of 256 bounds the work
      // for wide ranges, and u is wider than a USAGE so that a maximum of 0xFFFF cannot wrap
      // round.
      for (unsigned u = b.Range.UsageMin; u <= b.Range.UsageMax && taken < 256; ++u) {
        if (u == 0) continue;  // the parser may write outside the report for usage 0
        USAGE usage = static_cast<USAGE>(u);
        // Set anew for each usage, because the parser may write to the count it is given.
        ULONG one = 1;
        const std::vector<char> before = report;
        if (HidP_SetUsages(types[k], b.UsagePage, b.LinkCollection, &usage, &one, pp, report.data(),
                           lengths[k]) != HIDP_STATUS_SUCCESS)
          break;
        ++taken;
        // Only arrays get a list of bytes. Plain buttons still have their usages set, since their
        // bits count towards the reach.
        if (array) l << ' ' << firstChangedByte(before, report);
      }
      note(b.ReportID, report);
      if (array)
        lines.push_back("array " + std::to_string(k) + " id " + std::to_string(b.ReportID) + " takes " +
                        std::to_string(taken) + " in bytes" + l.str());
    }
    std::vector<HIDP_VALUE_CAPS> values(valueCounts[k] + 1);
    USHORT vn = valueCounts[k];
    if (vn) HidP_GetValueCaps(types[k], values.data(), &vn, pp);
    for (USHORT i = 0; i < vn; ++i) {
      const HIDP_VALUE_CAPS& v = values[i];
      std::vector<char> report = fresh(v.ReportID);
      // A value with all bits set makes the field's last bit visible to note: 10 bits give 1023.
      // Sizes of 32 and more are handled apart, because shifting a 32-bit number by 32 is
      // undefined.
      const ULONG ones = v.BitSize >= 32 ? 0xFFFFFFFFu : (1u << v.BitSize) - 1;
      // One usage that covers several values has to be filled through the array call, or the reach
      // would miss the later values. For 31 values of 8 bits the buffer is (8 * 31 + 7) / 8 = 31
      // bytes.
      if (v.ReportCount > 1 && !v.IsRange && v.Range.UsageMin != 0) {
        std::vector<char> all((v.BitSize * v.ReportCount + 7) / 8, static_cast<char>(0xFF));
        HidP_SetUsageValueArray(types[k], v.UsagePage, v.LinkCollection, v.Range.UsageMin, all.data(),
                                static_cast<USHORT>(all.size()), pp, report.data(), lengths[k]);
      } else {
        // Every usage of the range gets its own all-ones value. Results are not checked: a value
        // the parser refuses leaves its bits clear and so shows as a shorter reach.
        for (unsigned u = v.Range.UsageMin; u <= v.Range.UsageMax; ++u)
          if (u != 0)
            HidP_SetUsageValue(types[k], v.UsagePage, v.LinkCollection, static_cast<USAGE>(u), ones, pp,
                               report.data(), lengths[k]);
      }
      note(v.ReportID, report);
    }
    // The map is ordered by ID, so the lines come out in a fixed order. The end is rounded up to
    // whole bytes and includes the ID byte: 13 bits give (13 + 7) / 8 = 2 bytes.
    for (const auto& [id, end] : reach)
      lines.push_back("reach " + std::to_string(k) + " id " + std::to_string(id) + " bytes " +
                      std::to_string((end + 7) / 8));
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
  // Both lists are needed. If either call fails, the view is this one line and no partial list.
  if (!ZHID::ZHIDTools::getPathReports(path, reports) || !ZHID::ZHIDTools::getPathReportFields(path, fields))
    return {"no reports"};
  for (const ZHidReport& r : reports) {
    std::ostringstream l;
    l << "report " << unsigned(r.type) << ' ' << unsigned(r.id) << " length " << r.byteLength << " fields "
      << r.fieldCount;
    lines.push_back(l.str());
  }
  for (const ZHidReportField& f : fields) {
    // A line reads: type, ID, first bit, bits x count, flags, usage page and usages in hex, then
    // logical range and depth in decimal. Bits are counted from the start of the report, ID byte
    // included, so the first field stands at 8.
    std::ostringstream l;
    l << "field " << unsigned(f.reportType) << ' ' << unsigned(f.reportId) << " at " << f.bitOffset << ' '
      << f.bitSize << 'x' << f.reportCount << " flags 0x" << std::hex << f.flags << ' ' << f.usagePage << ':'
      << f.usageMinimum << '-' << f.usageMaximum << std::dec << " logical " << f.logicalMinimum << ".."
      << f.logicalMaximum << " depth " << unsigned(f.collectionDepth);
    lines.push_back(l.str());
  }
  return lines;
}

// The parameter is a tag of the corpus.
class RoundTrip : public ::testing::TestWithParam<std::string> {};

// The assertions follow the order in which Corpus worked, so the first to fail names the step that
// broke. The comparisons print the rebuilt descriptor in hex, enough to study a mismatch without
// running the DLL again.
TEST_P(RoundTrip, TheRebuiltDescriptorServedAgainGivesTheSameParserViewAndBits) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  const Served& s = corpus.served[GetParam()];
  ASSERT_FALSE(s.path.empty());
  ASSERT_FALSE(s.descriptor.empty()) << ZHID::ZHIDTools::lastErrorCode();
  ASSERT_FALSE(s.rebuiltPath.empty()) << hex(s.descriptor);
  EXPECT_EQ(parserView(s.rebuiltPath), parserView(s.path)) << hex(s.descriptor);
  EXPECT_EQ(bitView(s.rebuiltPath), bitView(s.path)) << hex(s.descriptor);
  EXPECT_EQ(slotView(s.rebuiltPath), slotView(s.path)) << hex(s.descriptor);
}

// The parser's own count of slots and reach of each report, against hand-checked
// values: what the round trip compares for arrays, shown to see what it should.
TEST(Slots, ArraysTakeAUsageASlotUntilFullAndReportsReachTheirLastField) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  const struct {
    const char* tag;
    std::vector<std::string> lines;
  } cases[] = {
      {"bootkeyboard", {"array 0 id 0 takes 6 in bytes 3 4 5 6 7 8", "reach 0 id 0 bytes 9", "reach 1 id 0 bytes 2"}},
      // Wine fills a 16-bit index a byte at a time: two slots of it take four usages.
      {"consumer", {"array 0 id 0 takes 4 in bytes 1 2 3 4", "reach 0 id 0 bytes 5"}},
      {"keyboard",
       {"array 0 id 1 takes 6 in bytes 3 4 5 6 7 8", "reach 0 id 1 bytes 9", "reach 0 id 2 bytes 16",
        "reach 1 id 1 bytes 2", "array 2 id 3 takes 3 in bytes 1 2 3", "array 2 id 4 takes 1 in bytes 1",
        "reach 2 id 3 bytes 4", "reach 2 id 4 bytes 9"}},
  };
  // The path is checked first, since slotView on an empty one would report a failed open rather
  // than the missing device.
  for (const auto& c : cases) {
    ASSERT_FALSE(corpus.served[c.tag].path.empty()) << c.tag;
    EXPECT_EQ(slotView(corpus.served[c.tag].path), c.lines) << c.tag;
  }
}

// The tag itself becomes the test's name, so a tag may hold only characters that GoogleTest
// accepts in names.
INSTANTIATE_TEST_SUITE_P(Corpus, RoundTrip,
                         ::testing::Values("bootkeyboard", "bootmouse", "gamepad", "touch", "consumer", "vendor",
                                           "sensor", "pen", "joystick", "power", "keyboard"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Reports and fields against hand-checked tables of the corpus descriptors.
struct TableCase {
  const char* tag;
  std::vector<std::string> lines;  // bitView's lines
};

// GoogleTest finds this by overload and prints the tag for a failed case. Without it the message
// would show the struct's raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.tag; }

// To check a table by hand, add the fields up. The boot mouse has 3 button bits at 8, 5 bits of
// padding at 11, and 8 bits each at 16 and 24, which ends at bit 32, a length of 4 bytes. Flag 0x1
// is constant, 0x2 variable, 0x4 relative. Padding is listed with no usage and depth 0. Usages are
// in hex, so 9:1-20 is 32 buttons.
const TableCase tableCases[] = {
    {"bootmouse",
     {"report 0 0 length 4 fields 4",
      "field 0 0 at 8 1x3 flags 0x2 9:1-3 logical 0..1 depth 2",
      "field 0 0 at 11 5x1 flags 0x1 0:0-0 logical 0..0 depth 0",
      "field 0 0 at 16 8x1 flags 0x6 1:30-30 logical -127..127 depth 2",
      "field 0 0 at 24 8x1 flags 0x6 1:31-31 logical -127..127 depth 2"}},
    {"bootkeyboard",
     {"report 0 0 length 9 fields 3", "report 1 0 length 2 fields 2",
      "field 0 0 at 8 1x8 flags 0x2 7:e0-e7 logical 0..1 depth 1",
      "field 0 0 at 16 8x1 flags 0x1 0:0-0 logical 0..0 depth 0",
      // Wine's parser writes an array's indices from 1, whatever its logical minimum.
      "field 0 0 at 24 8x6 flags 0x0 7:0-65 logical 1..102 depth 1",
      "field 1 0 at 8 1x5 flags 0x2 8:1-5 logical 0..1 depth 1",
      "field 1 0 at 13 3x1 flags 0x1 0:0-0 logical 0..0 depth 0"}},
    {"vendor",
     {"report 0 1 length 8 fields 1", "report 0 2 length 32 fields 1", "report 1 1 length 8 fields 1",
      "report 1 2 length 32 fields 1", "report 2 3 length 120 fields 1", "report 2 4 length 4 fields 1",
      "field 0 1 at 8 8x7 flags 0x2 ff00:10-10 logical 0..255 depth 1",
      "field 0 2 at 8 8x31 flags 0x2 ff00:20-20 logical 0..255 depth 1",
      "field 1 1 at 8 8x7 flags 0x2 ff00:11-11 logical 0..255 depth 1",
      "field 1 2 at 8 8x31 flags 0x2 ff00:21-21 logical 0..255 depth 1",
      "field 2 3 at 8 8x119 flags 0x2 ff00:30-30 logical 0..255 depth 1",
      "field 2 4 at 8 8x3 flags 0x2 ff00:40-40 logical 0..255 depth 1"}},
    {"joystick",
     {"report 0 0 length 12 fields 8",
      "field 0 0 at 8 10x1 flags 0x2 1:30-30 logical 0..1023 depth 2",
      "field 0 0 at 18 10x1 flags 0x2 1:31-31 logical 0..1023 depth 2",
      "field 0 0 at 28 10x1 flags 0x2 1:32-32 logical 0..1023 depth 2",
      "field 0 0 at 38 2x1 flags 0x1 0:0-0 logical 0..0 depth 0",
      "field 0 0 at 40 8x1 flags 0x2 1:36-36 logical 0..255 depth 1",
      "field 0 0 at 48 8x1 flags 0x2 1:37-37 logical 0..255 depth 1",
      "field 0 0 at 56 8x1 flags 0x2 1:38-38 logical 0..255 depth 1",
      "field 0 0 at 64 1x32 flags 0x2 9:1-20 logical 0..1 depth 1"}},
    {"pen",
     {"report 0 2 length 10 fields 12",
      "field 0 2 at 8 1x1 flags 0x2 d:42-42 logical 0..1 depth 2",
      "field 0 2 at 9 1x1 flags 0x2 d:44-44 logical 0..1 depth 2",
      "field 0 2 at 10 1x1 flags 0x2 d:3c-3c logical 0..1 depth 2",
      "field 0 2 at 11 1x1 flags 0x2 d:45-45 logical 0..1 depth 2",
      "field 0 2 at 12 1x1 flags 0x2 d:32-32 logical 0..1 depth 2",
      "field 0 2 at 13 3x1 flags 0x1 0:0-0 logical 0..0 depth 0",
      "field 0 2 at 16 16x1 flags 0x2 1:30-30 logical 0..32767 depth 2",
      "field 0 2 at 32 16x1 flags 0x2 1:31-31 logical 0..32767 depth 2",
      "field 0 2 at 48 10x1 flags 0x2 d:30-30 logical 0..1023 depth 2",
      "field 0 2 at 58 6x1 flags 0x1 0:0-0 logical 0..0 depth 0",
      "field 0 2 at 64 8x1 flags 0x2 d:3d-3d logical -60..60 depth 2",
      "field 0 2 at 72 8x1 flags 0x2 d:3e-3e logical -60..60 depth 2"}},
    {"keyboard",
     // The key array is not in the longest input report, nor the 3-slot array in the
     // longest feature report: their lengths come from their slots alone.
     {"report 0 1 length 9 fields 3", "report 0 2 length 16 fields 1", "report 1 1 length 2 fields 2",
      "report 2 3 length 4 fields 1", "report 2 4 length 9 fields 2",
      "field 0 1 at 8 1x8 flags 0x2 7:e0-e7 logical 0..1 depth 1",
      "field 0 1 at 16 8x1 flags 0x1 0:0-0 logical 0..0 depth 0",
      "field 0 1 at 24 8x6 flags 0x0 7:0-65 logical 1..102 depth 1",
      "field 0 2 at 8 8x15 flags 0x2 ff00:20-20 logical 0..255 depth 1",
      "field 1 1 at 8 1x5 flags 0x2 8:1-5 logical 0..1 depth 1",
      "field 1 1 at 13 3x1 flags 0x1 0:0-0 logical 0..0 depth 0",
      "field 2 3 at 8 8x3 flags 0x0 ff00:1-a logical 1..10 depth 1",
      // One slot: as wide as the byte it starts, not as its indices need (4 bits).
      "field 2 4 at 8 8x1 flags 0x0 ff00:11-1a logical 1..10 depth 1",
      "field 2 4 at 16 8x7 flags 0x2 ff00:40-40 logical 0..255 depth 1"}},
    {"consumer",
     // Two 16-bit indices, which Wine's parser fills a byte at a time: four of 8 bits.
     {"report 0 0 length 5 fields 1", "field 0 0 at 8 8x4 flags 0x0 c:0-29c logical 1..669 depth 1"}},
};

class Tables : public ::testing::TestWithParam<TableCase> {};

// Looks at the original device only. This pins the DLL's reading to known values, while RoundTrip
// shows that the rebuilt device reads the same; an error common to both sides of the round trip
// would show here.
TEST_P(Tables, ReportsAndFieldsAsTheDescriptorLaysThemOut) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  const Served& s = corpus.served[GetParam().tag];
  ASSERT_FALSE(s.path.empty());
  EXPECT_EQ(bitView(s.path), GetParam().lines);
}

// No name function is given, so these cases are numbered, and PrintTo supplies the tag.
INSTANTIATE_TEST_SUITE_P(Corpus, Tables, ::testing::ValuesIn(tableCases));

// The digitizer's second finger: its collection path, units and exponent in the record.
TEST(Fields, CarryTheCollectionPathUnitsAndExponent) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  const std::string path = corpus.served["touch"].path;
  ZHidReportField probe{};
  // The record states its own size to the DLL and must do so before the call.
  probe.size = sizeof probe;
  std::uint32_t count = 0;
  ASSERT_FALSE(getPathReportFields(path.c_str(), &probe, 1, &count));  // too few
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  // The refused call has still reported how many fields there are, and that number sizes the array
  // for the second call.
  std::vector<ZHidReportField> fields(count);
  // Setting the size in the first record is enough; the rest of the array stays zeroed and the
  // call succeeds.
  fields[0].size = sizeof(ZHidReportField);
  ASSERT_TRUE(getPathReportFields(path.c_str(), fields.data(), count, &count));
  std::vector<std::string> ys;
  // Page 1, usage 0x31 is the Y axis, which the digitizer has once for each finger.
  for (const ZHidReportField& f : fields)
    if (f.usagePage == 1 && f.usageMinimum == 0x31) {
      std::ostringstream l;
      l << f.bitOffset << " unit 0x" << std::hex << f.unit << std::dec << " exp " << int(f.unitExponent)
        << " physical " << f.physicalMinimum << ".." << f.physicalMaximum << " link " << f.linkCollection
        << " depth " << unsigned(f.collectionDepth);
      // The path runs from the outermost collection inwards, and only its first collectionDepth
      // entries are read.
      for (unsigned i = 0; i < f.collectionDepth; ++i)
        l << " " << unsigned(f.path[i].type) << ":" << std::hex << f.path[i].usagePage << ":" << f.path[i].usage
          << std::dec;
      ys.push_back(l.str());
    }
  // Unit 0x11 is the centimetre and the exponent -2 makes it hundredths, so 906 stands for 9.06
  // cm. The second finger's Y lies 48 bits after the first and one collection deeper: application
  // (1), logical (2), physical (0).
  EXPECT_EQ(ys, (std::vector<std::string>{"40 unit 0x11 exp -2 physical 0..906 link 1 depth 2 1:d:4 2:d:22",
                                          "88 unit 0x11 exp -2 physical 0..906 link 3 depth 3 1:d:4 2:d:22 0:1:1"}));
}

// Fills the bytes behind, and at first within, the buffers given to the DLL. Where it survives,
// nothing was written. None of the payloads below contains this value, so a stray copy cannot pass
// for it.
constexpr std::uint8_t guard = 0xA5;

// A device object of the flat interface on a corpus device, its lines taken.
struct FlatDevice {
  // The capture has to exist before the open, so that the lines printed by the call land in it.
  // The device stays null when the open fails, which the tests assert on.
  explicit FlatDevice(const std::string& path) {
    e2e::Capture console;
    device = openDevice(path.c_str());
    console.lines();
  }
  ~FlatDevice() {
    e2e::Capture console;
    destroyDevice(device);
    console.lines();
  }
  ZHidDevice* device = nullptr;
};

// The length includes the ID byte, so 8 stands for 7 bytes of data.
struct LengthCase {
  std::uint8_t type, id;
  std::uint32_t length;  // 0: none
};

TEST(ByIdTransfers, FeatureReportsOfEachIdBoundedByTheirLengthAndTheCallersCapacity) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  FlatDevice d(corpus.served["vendor"].path);
  ASSERT_NE(d.device, nullptr);
  // A report is known by type and ID together: ID 1 exists as input and output but not as feature,
  // and ID 3 only as feature. The last two cases check that the DLL does not mix them up.
  const LengthCase lengths[] = {{ZHID_REPORT_INPUT, 1, 8},   {ZHID_REPORT_INPUT, 2, 32}, {ZHID_REPORT_OUTPUT, 1, 8},
                                {ZHID_REPORT_OUTPUT, 2, 32}, {ZHID_REPORT_FEATURE, 3, 120}, {ZHID_REPORT_FEATURE, 4, 4},
                                {ZHID_REPORT_FEATURE, 1, 0}, {ZHID_REPORT_INPUT, 3, 0}};
  for (const LengthCase& c : lengths) {
    std::uint32_t length = 0;
    EXPECT_EQ(getReportLength(d.device, c.type, c.id, &length), c.length != 0) << int(c.type) << ' ' << int(c.id);
    if (c.length != 0) EXPECT_EQ(length, c.length);
    else EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_SUCH_REPORT);
  }

  // Values 1 to 119, all different, so that a byte lost, doubled or shifted on the way shows in
  // the comparison.
  Bytes payload(119);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i + 1);
  // The length passed here is that of the data without the ID, at most 119 for a report of 120.
  // The payload has no 120th byte, so the call must be refused on the number alone.
  EXPECT_FALSE(setFeatureReport(d.device, 3, payload.data(), 120));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_FALSE(setFeatureReport(d.device, 9, payload.data(), 1));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_SUCH_REPORT);
  // Report 4 is 4 bytes long with its ID and takes 3 of data.
  EXPECT_FALSE(setFeatureReport(d.device, 4, payload.data(), 4));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  ASSERT_TRUE(setFeatureReport(d.device, 3, payload.data(), 119));
  ASSERT_TRUE(setFeatureReport(d.device, 4, payload.data(), 2));  // the third byte zero-filled

  // The README's old flat example's buffer: 64 bytes, too few for report 3.
  Bytes small(64 + 16, guard);
  std::uint32_t length = 0;
  EXPECT_FALSE(getFeatureReport(d.device, 3, small.data(), 64, &length));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(length, 120u);
  // The failed call tells the length needed but leaves the buffer as it was, both within the 64
  // bytes offered and behind them.
  EXPECT_EQ(small, Bytes(64 + 16, guard));

  // The capacity passed is exactly the report's length. The 16 guard bytes behind it are not
  // announced and must come back unchanged.
  Bytes answer(120 + 16, guard);
  ASSERT_TRUE(getFeatureReport(d.device, 3, answer.data(), 120, &length));
  EXPECT_EQ(length, 120u);
  Bytes expected(120 + 16, guard);
  expected[0] = 3;
  std::copy(payload.begin(), payload.end(), expected.begin() + 1);
  EXPECT_EQ(answer, expected);

  Bytes four(4 + 16, guard);
  ASSERT_TRUE(getFeatureReport(d.device, 4, four.data(), 4, &length));
  EXPECT_EQ(length, 4u);
  // The ID, the two bytes sent above, and the zero that filled the third.
  Bytes four_expected{4, 1, 2, 0};
  four_expected.resize(4 + 16, guard);
  EXPECT_EQ(four, four_expected);
}

// The fixture hands each output report back as an input report of the same ID, so what was written
// can be read and compared. Refused writes come first; anything they sent would disturb the reads
// that follow.
TEST(ByIdTransfers, OutputReportsOfEachIdComeBackAsInputWithTheirIdAndLength) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  FlatDevice d(corpus.served["vendor"].path);
  ASSERT_NE(d.device, nullptr);
  Bytes payload(31, 0x42);
  // One byte more than the 7 that report 1 takes beside its ID.
  EXPECT_FALSE(writeOutputReport(d.device, 1, payload.data(), 8));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_FALSE(writeOutputReport(d.device, 3, payload.data(), 1));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_NO_SUCH_REPORT);

  ASSERT_TRUE(writeOutputReport(d.device, 1, payload.data(), 7));
  Bytes buffer(32 + 16, guard);
  std::uint8_t id = 0;
  std::uint32_t length = 0;
  ASSERT_EQ(readReportTimeout(d.device, buffer.data(), 32, &id, &length, e2e::callBoundMs), ZHID_READ_DATA);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(length, 8u);
  Bytes expected{1, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42};
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 8), expected);

  ASSERT_TRUE(writeOutputReport(d.device, 2, payload.data(), 31));
  // Restores the guard over the first report's bytes, so that leftovers cannot pass for data of
  // the second.
  std::fill(buffer.begin(), buffer.end(), guard);
  // Too small for report 2: the first 8 bytes, the report consumed, the guard untouched.
  EXPECT_EQ(readReportTimeout(d.device, buffer.data(), 8, &id, &length, e2e::callBoundMs), ZHID_READ_FAILED);
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(length, 32u);
  expected = {2, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42};
  // Bytes 8 to 47 must still be guard, including the part of the buffer beyond the stated capacity
  // of 8.
  expected.resize(32 + 16, guard);
  EXPECT_EQ(buffer, expected);
  // A timeout of 0 does not wait. Finding nothing shows that the cut-off report was not kept for a
  // second read and that no extra report is queued.
  EXPECT_EQ(readReportTimeout(d.device, buffer.data(), 32, &id, &length, 0), ZHID_READ_TIMEOUT);
}

TEST(UsageValues, SignedAxesScaledHatAndButtonsOfAGamepadReport) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  e2e::Capture console;
  ZHID::ZUSBDevice pad;
  ASSERT_TRUE(pad.openPath(corpus.served["gamepad"].path));
  console.lines();
  // The gamepad's input report is 14 bytes long with its ID. The 4 bytes behind it are guard,
  // checked after the initialization and again at the end.
  std::uint8_t report[14 + 4];
  std::memset(report, guard, sizeof report);
  std::uint32_t length = 0;
  ASSERT_TRUE(pad.initializeReport(ZHID_REPORT_INPUT, 1, report, 14, length));
  EXPECT_EQ(length, 14u);
  EXPECT_EQ(report[14], guard);
  const std::uint8_t input = ZHID_REPORT_INPUT;
  // X at bits 32..47, signed; the hat of 0..7 over 0..315 degrees.
  ASSERT_TRUE(pad.setUsageValue(input, 1, ZHID_ANY_COLLECTION, 0x30, -5, report, 14));
  // -5 in 16 bits is 0xFFFB, stored low byte first. The axis starts at bit 32, so it fills bytes 4
  // and 5.
  EXPECT_EQ(report[4], 0xFB);
  EXPECT_EQ(report[5], 0xFF);
  std::int64_t value = 0;
  ASSERT_TRUE(pad.getUsageValue(input, 1, ZHID_ANY_COLLECTION, 0x30, report, 14, value));
  EXPECT_EQ(value, -5);
  // Eight positions cover 0 to 315 degrees, 45 a step, so 90 degrees is stored as 90 / 45 = 2 and
  // read back scaled as 90.
  ASSERT_TRUE(pad.setScaledUsageValue(input, 1, ZHID_ANY_COLLECTION, 0x39, 90, report, 14));
  ASSERT_TRUE(pad.getUsageValue(input, 1, ZHID_ANY_COLLECTION, 0x39, report, 14, value));
  EXPECT_EQ(value, 2);
  std::int32_t degrees = 0;
  ASSERT_TRUE(pad.getScaledUsageValue(input, 1, ZHID_ANY_COLLECTION, 0x39, report, 14, degrees));
  EXPECT_EQ(degrees, 90);
  // Page 9 holds the buttons, one bit each from bit 8. Button 1 is bit 0 of byte 1, button 3 is
  // bit 2 of it, and button 12 is bit 3 of byte 2.
  ASSERT_TRUE(pad.setUsages(input, 9, ZHID_ANY_COLLECTION, {1, 3, 12}, report, 14));
  std::vector<std::uint16_t> pressed;
  ASSERT_TRUE(pad.getUsages(input, 9, ZHID_ANY_COLLECTION, report, 14, pressed));
  EXPECT_EQ(pressed, (std::vector<std::uint16_t>{1, 3, 12}));
  ASSERT_TRUE(pad.unsetUsages(input, 9, ZHID_ANY_COLLECTION, {3}, report, 14));
  // The vector still holds the first answer, so this also checks that the call replaces its
  // contents and does not append.
  ASSERT_TRUE(pad.getUsages(input, 9, ZHID_ANY_COLLECTION, report, 14, pressed));
  EXPECT_EQ(pressed, (std::vector<std::uint16_t>{1, 12}));
  // With button 3 released only button 1 is left in byte 1, and button 12 gives 0x08 in byte 2.
  EXPECT_EQ(report[1], 0x01);
  EXPECT_EQ(report[2], 0x08);

  // Usage 0 has to be refused by the DLL itself: as noted in slotView, the parser may write
  // outside the report for it. The guard check at the end covers this call too.
  EXPECT_FALSE(pad.setUsages(input, 9, ZHID_ANY_COLLECTION, {0}, report, 14));
  EXPECT_EQ(ZHID::ZHIDTools::lastErrorCode(), ZHID_ERROR_BAD_ARGUMENT);
  // This usage is on the right page but not in the report.
  EXPECT_FALSE(pad.getUsageValue(input, 1, ZHID_ANY_COLLECTION, 0x36, report, 14, value));
  EXPECT_EQ(ZHID::ZHIDTools::lastErrorCode(), ZHID_ERROR_NO_SUCH_REPORT);
  // One byte short of the report's 14, although the axis itself would still fit.
  EXPECT_FALSE(pad.getUsageValue(input, 1, ZHID_ANY_COLLECTION, 0x30, report, 13, value));
  EXPECT_EQ(ZHID::ZHIDTools::lastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(report[14], guard);
}

TEST(Descriptor, ABufferTooSmallGetsTheSizeNeededAndNothingWritten) {
  Corpus& corpus = Corpus::get();
  ASSERT_EQ(corpus.failure, "");
  const Served& s = corpus.served["bootmouse"];
  Bytes buffer(s.descriptor.size() + 8, guard);
  std::uint32_t length = 0;
  // One byte too few is the closest case that must fail; the exact size further down is the
  // closest that must succeed.
  EXPECT_FALSE(getPathReportDescriptor(s.path.c_str(), buffer.data(), static_cast<std::uint32_t>(s.descriptor.size() - 1), &length));
  EXPECT_EQ(getLastErrorCode(), ZHID_ERROR_BAD_LENGTH);
  EXPECT_EQ(length, s.descriptor.size());
  EXPECT_EQ(buffer, Bytes(s.descriptor.size() + 8, guard));
  ASSERT_TRUE(getPathReportDescriptor(s.path.c_str(), buffer.data(), static_cast<std::uint32_t>(s.descriptor.size()), &length));
  Bytes expected = s.descriptor;
  expected.resize(s.descriptor.size() + 8, guard);
  EXPECT_EQ(buffer, expected);
  // The same descriptor is asked for through an open device. This time the buffer is larger than
  // needed, so the returned length says where the descriptor ends.
  FlatDevice d(s.path);
  ASSERT_TRUE(getReportDescriptor(d.device, buffer.data(), static_cast<std::uint32_t>(buffer.size()), &length));
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), s.descriptor);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Read after InitGoogleTest, which takes its own flags out of argv, so the first argument left
  // is the corpus path.
  if (argc > 1) corpusPath = argv[1];
  return RUN_ALL_TESTS();
}
