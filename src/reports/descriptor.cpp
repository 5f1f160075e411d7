// The rebuilt report descriptor: short items only, global items written when they change.
#include "reports/descriptor.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace zhid::reports {

namespace {

// Each value leaves its low two bits clear, and item() puts the length code of the data there. An
// End Collection has no data, so its tag goes out as it stands.
enum Tag : std::uint8_t {
  usagePageTag = 0x04, logicalMinTag = 0x14, logicalMaxTag = 0x24, physicalMinTag = 0x34,
  physicalMaxTag = 0x44, unitExponentTag = 0x54, unitTag = 0x64, reportSizeTag = 0x74,
  reportIdTag = 0x84, reportCountTag = 0x94,
  usageTag = 0x08, usageMinTag = 0x18, usageMaxTag = 0x28, designatorTag = 0x38,
  designatorMinTag = 0x48, designatorMaxTag = 0x58, stringTag = 0x78, stringMinTag = 0x88,
  stringMaxTag = 0x98,
  inputTag = 0x80, outputTag = 0x90, featureTag = 0xB0, collectionTag = 0xA0, endCollectionTag = 0xC0,
};

// The global items a field depends on, as last written.
// Physical range, unit and exponent start as 0, the parser's own default.
struct Globals {
  // An empty optional equals no value, so the first use of each of these writes its item even when
  // the value is 0.
  std::optional<std::uint32_t> usagePage, logicalMin, logicalMax;
  std::optional<std::uint32_t> physicalMin = 0, physicalMax = 0, unitExponent = 0, unit = 0;
  std::optional<std::uint32_t> reportSize, reportId, reportCount;
};

class Writer {
 public:
  std::vector<std::uint8_t> bytes;

  // Data in the fewest bytes that keep its value: signed items keep their sign.
  void item(std::uint8_t tag, std::uint32_t value, bool isSigned) {
    // The 4-byte form is coded as 3 in the tag's low bits. A signed 255 does not fit one byte,
    // where FF would read back as -1, so logicalMaxTag gives 26 FF 00; an unsigned 255 stays one
    // byte. Zero still takes one data byte.
    const auto s = static_cast<std::int32_t>(value);
    std::size_t size = 4;
    if (isSigned ? (s >= -128 && s <= 127) : value <= 0xFF) size = 1;
    else if (isSigned ? (s >= -32768 && s <= 32767) : value <= 0xFFFF) size = 2;
    bytes.push_back(static_cast<std::uint8_t>(tag | (size == 4 ? 3 : size)));
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  // Skips an item whose value is already in force. The caller must pass the member of globals that
  // belongs to the tag, or a later change would be missed.
  void global(std::optional<std::uint32_t>& current, std::uint8_t tag, std::uint32_t value, bool isSigned) {
    if (current == value) return;
    item(tag, value, isSigned);
    current = value;
  }

  Globals globals;
};

// One main item to be written. The numbers in fields index layout_.fields, and dataIndex is the
// lowest among them, which decides the item's place among the others.
struct Unit {
  std::vector<std::size_t> fields;  // one capability, or an array's capabilities; padding before
  std::size_t collection = 0;
  std::uint16_t dataIndex = 0;
  pf::ReportKind kind = pf::ReportKind::input;
};

// Stands for "no unit of this kind" in the minimum searches, where a real index replaces it by
// being smaller.
constexpr std::uint16_t noIndex = std::numeric_limits<std::uint16_t>::max();

class Builder {
 public:
  // Both padding tables have one list for each field, under the field's own index.
  explicit Builder(const Layout& layout) : layout_(layout), before_(layout.fields.size()), after_(layout.fields.size()) {}

  // The units must be complete and sorted before collection() runs, because it keeps pointers to
  // them. A layout without nodes gives no bytes. The result is moved out, so a Builder serves one
  // call.
  std::vector<std::uint8_t> build() {
    gatherUnits();
    if (!layout_.nodes.empty()) collection(0);
    return std::move(out_.bytes);
  }

 private:
  // Padding belongs before the field that follows it, or after a report's last field.
  void gatherUnits() {
    // Padding is collected anew for each report, so it cannot drift into another one. With fields
    // A, gap, B, gap, the first gap goes before B and the second after it.
    for (const Report& report : layout_.reports) {
      std::vector<std::size_t> pending;
      std::optional<std::size_t> last;
      for (std::size_t i : report.fields) {
        const Field& f = layout_.fields[i];
        if (f.padding) {
          pending.push_back(i);
          continue;
        }
        before_[i].insert(before_[i].end(), pending.begin(), pending.end());
        pending.clear();
        last = i;
      }
      // A report of padding alone has no field to hang it on; collection() writes that padding at
      // the end of the root.
      if (last) after_[*last] = pending;
      else orphanPadding_.insert(orphanPadding_.end(), pending.begin(), pending.end());
    }
    // An array's capabilities are one main item, at the first of them.
    std::vector<bool> taken(layout_.fields.size());
    for (std::size_t i = 0; i < layout_.fields.size(); ++i) {
      const Field& f = layout_.fields[i];
      // Fields already joined to an earlier unit are passed over, and an alias starts no unit of
      // its own.
      if (f.padding || taken[i] || f.cap.isAlias) continue;
      Unit unit{{i}, f.cap.linkCollection, f.cap.dataIndexMin, f.kind};
      // Each candidate is compared with the field joined last, not with the first, so the run
      // grows a step at a time and ends at the first field that does not fit.
      if (!isArray(f))
        for (std::size_t j = i + 1; j < layout_.fields.size() && continuesItem(layout_.fields[unit.fields.back()], layout_.fields[j]); ++j) {
          unit.fields.push_back(j);
          taken[j] = true;
        }
      if (isArray(f))
        for (std::size_t j = i + 1; j < layout_.fields.size(); ++j) {
          // Capabilities of one array share the same bits, so kind, report ID and bit offset
          // identify them. They need not be neighbours in the list, hence the search to its end.
          const Field& g = layout_.fields[j];
          if (!taken[j] && !g.padding && isArray(g) && g.kind == f.kind && g.reportId == f.reportId &&
              g.bitOffset == f.bitOffset) {
            unit.fields.push_back(j);
            unit.dataIndex = std::min(unit.dataIndex, g.cap.dataIndexMin);
            taken[j] = true;
          }
        }
      units_.push_back(unit);
    }
    // The order is by data index over all kinds together. Kinds number their fields separately, so
    // equal indices can meet, and the stable sort leaves those in field order.
    std::stable_sort(units_.begin(), units_.end(), [](const Unit& a, const Unit& b) { return a.dataIndex < b.dataIndex; });
  }

  // Bit 1 of a main item's flags is set for a variable item and clear for an array.
  static bool isArray(const Field& f) { return f.cap.isButton && (f.cap.bitField & 0x02) == 0; }

  // The parser makes one capability per usage of a main item, the last usage first (its
  // data index lowest): such a run of capabilities, bits adjacent downwards, is one item.
  static bool continuesItem(const Field& a, const Field& b) {
    // One item has one set of globals, so whatever valueGlobals(), reportGlobals() and main()
    // write must match. Strings and designators must be absent because usages() writes none. For
    // example, one-bit buttons at offsets 2, 1 and 0 with data indices 0, 1 and 2 form one run.
    const pf::Capability& x = a.cap;
    const pf::Capability& y = b.cap;
    return !b.padding && a.kind == b.kind && a.reportId == b.reportId && x.isButton == y.isButton && !x.isRange &&
           !y.isRange && !y.isAlias && a.reportCount == 1 && b.reportCount == 1 && a.bitSize == b.bitSize &&
           b.bitOffset + b.bitSize == a.bitOffset && y.dataIndexMin == x.dataIndexMin + 1 &&
           x.linkCollection == y.linkCollection && x.bitField == y.bitField && x.usagePage == y.usagePage &&
           x.logicalMin == y.logicalMin && x.logicalMax == y.logicalMax && x.physicalMin == y.physicalMin &&
           x.physicalMax == y.physicalMax && x.units == y.units && x.unitsExp == y.unitsExp &&
           x.stringMin == 0 && y.stringMin == 0 && x.designatorMin == 0 && y.designatorMin == 0;
  }

  // The lowest data index per kind under node (itself included).
  std::array<std::uint16_t, kindCount> subtreeMin(std::size_t node) const {
    std::array<std::uint16_t, kindCount> lowest;
    lowest.fill(noIndex);
    for (const Unit& u : units_)
      if (within(u.collection, node)) {
        auto& l = lowest[kindIndex(u.kind)];
        l = std::min(l, u.dataIndex);
      }
    return lowest;
  }

  // Climbs the parent links from node; a node counts as within itself. The guard limits the climb,
  // so links that form a loop end in false instead of hanging. A node outside the table is in no
  // other node's subtree.
  bool within(std::size_t node, std::size_t ancestor) const {
    for (std::size_t guard = 0; guard <= layout_.nodes.size(); ++guard) {
      if (node == ancestor) return true;
      if (node == 0 || node >= layout_.nodes.size()) return false;
      node = layout_.nodes[node].parent;
    }
    return false;
  }

  // Writes a node, its own units and its children, recursively, keeping each kind in data-index
  // order. If the node has inputs 0 and 5 and its child has 2 to 4, input 0 goes before the child
  // and input 5 after it.
  void collection(std::size_t node) {
    const pf::LinkNode& n = layout_.nodes[node];
    // Goes through the shared globals, so a field after a nested collection notices that the page
    // has changed and writes its own again.
    out_.global(out_.globals.usagePage, usagePageTag, n.usagePage, false);
    out_.item(usageTag, n.usage, false);
    out_.item(collectionTag, n.type, false);

    std::vector<std::size_t> children;
    // Starts at 1 because node 0 is the root. A node that names itself as parent is left out, or
    // the recursion would not end.
    for (std::size_t i = 1; i < layout_.nodes.size(); ++i)
      if (layout_.nodes[i].parent == node && i != node) children.push_back(i);
    std::vector<const Unit*> own;
    // Units whose collection is not in the node table go to the root, so they are not lost.
    for (const Unit& u : units_)
      if (u.collection == node || (node == 0 && u.collection >= layout_.nodes.size())) own.push_back(&u);
    for (std::size_t c = 0; c < children.size(); ++c) {
      std::array<std::uint16_t, kindCount> bound;
      bound.fill(noIndex);
      // The bound covers the later children as well. If this child has no inputs but the next one
      // starts at 2, the node's own input 4 must wait for both.
      for (std::size_t d = c; d < children.size(); ++d) {
        const auto lowest = subtreeMin(children[d]);
        for (std::size_t k = 0; k < kindCount; ++k) bound[k] = std::min(bound[k], lowest[k]);
      }
      for (const Unit* u : own)
        if (!emitted(u) && u->dataIndex < bound[kindIndex(u->kind)]) emit(*u);
      collection(children[c]);
    }
    // What remains comes after the last child; in a node without children that is all of its
    // units.
    for (const Unit* u : own)
      if (!emitted(u)) emit(*u);
    if (node == 0)
      for (std::size_t i : orphanPadding_) field(layout_.fields[i]);
    // Pushed directly, since item() would add a data byte.
    out_.bytes.push_back(endCollectionTag);
  }

  // Units are told apart by address, so units_ must not change once writing has begun.
  bool emitted(const Unit* u) const { return std::find(done_.begin(), done_.end(), u) != done_.end(); }

  // Padding held by any of the unit's fields is written around the single main item, never between
  // its usages.
  void emit(const Unit& unit) {
    done_.push_back(&unit);
    const std::size_t first = unit.fields.front();
    for (std::size_t i : unit.fields)
      for (std::size_t p : before_[i]) field(layout_.fields[p]);
    if (isArray(layout_.fields[first])) array(unit);
    else if (unit.fields.size() > 1) usages(unit);
    else field(layout_.fields[first]);
    for (std::size_t i : unit.fields)
      for (std::size_t p : after_[i]) field(layout_.fields[p]);
  }

  // Report ID items appear only in a numbered layout. Padding passes its own size and count, and
  // the next field then restores what differs.
  void reportGlobals(const Field& f, std::uint32_t size, std::uint32_t count) {
    if (layout_.numbered) out_.global(out_.globals.reportId, reportIdTag, f.reportId, false);
    out_.global(out_.globals.reportSize, reportSizeTag, size, false);
    out_.global(out_.globals.reportCount, reportCountTag, count, false);
  }

  // The globals and locals must already be out, since a main item takes the state before it. An
  // input with flags 0x02 becomes 81 02.
  void main(const Field& f) {
    const std::uint8_t tag = f.kind == pf::ReportKind::input ? inputTag
                             : f.kind == pf::ReportKind::output ? outputTag : featureTag;
    out_.item(tag, f.cap.bitField, false);
  }

  // Local items lapse at the next main item, so they are written each time and not compared with
  // earlier ones. A single string or designator index of 0 means none and is left out.
  void locals(const pf::Capability& cap) {
    if (cap.isRange) {
      out_.item(usageMinTag, cap.usageMin, false);
      out_.item(usageMaxTag, cap.usageMax, false);
    } else {
      out_.item(usageTag, cap.usageMin, false);
    }
    if (cap.isStringRange) {
      out_.item(stringMinTag, cap.stringMin, false);
      out_.item(stringMaxTag, cap.stringMax, false);
    } else if (cap.stringMin != 0) {
      out_.item(stringTag, cap.stringMin, false);
    }
    if (cap.isDesignatorRange) {
      out_.item(designatorMinTag, cap.designatorMin, false);
      out_.item(designatorMaxTag, cap.designatorMax, false);
    } else if (cap.designatorMin != 0) {
      out_.item(designatorTag, cap.designatorMin, false);
    }
  }

  // One main item of several usages, listed from its lowest bits up.
  void usages(const Unit& unit) {
    // The run goes down in bits, so its last field is the lowest. Usages are assigned from the low
    // bits up, hence the reversed list.
    const Field& low = layout_.fields[unit.fields.back()];
    std::vector<std::uint16_t> list;
    for (auto it = unit.fields.rbegin(); it != unit.fields.rend(); ++it) list.push_back(layout_.fields[*it].cap.usageMin);
    valueGlobals(low.cap);
    reportGlobals(low, low.bitSize, static_cast<std::uint32_t>(list.size()));
    for (std::uint16_t usage : list) out_.item(usageTag, usage, false);
    main(low);
  }

  void valueGlobals(const pf::Capability& cap) {
    out_.global(out_.globals.usagePage, usagePageTag, cap.usagePage, false);
    // A button is written with the range 0 to 1, whatever logical range its capability holds.
    if (cap.isButton) {
      out_.global(out_.globals.logicalMin, logicalMinTag, 0, true);
      out_.global(out_.globals.logicalMax, logicalMaxTag, 1, true);
      return;
    }
    out_.global(out_.globals.logicalMin, logicalMinTag, static_cast<std::uint32_t>(cap.logicalMin), true);
    out_.global(out_.globals.logicalMax, logicalMaxTag, static_cast<std::uint32_t>(cap.logicalMax), true);
    out_.global(out_.globals.physicalMin, physicalMinTag, static_cast<std::uint32_t>(cap.physicalMin), true);
    out_.global(out_.globals.physicalMax, physicalMaxTag, static_cast<std::uint32_t>(cap.physicalMax), true);
    out_.global(out_.globals.unitExponent, unitExponentTag, cap.unitsExp, false);
    // The parser reads a unit as signed: a short item must not look negative.
    out_.global(out_.globals.unit, unitTag, cap.units, true);
  }

  void field(const Field& f) {
    if (f.padding) {
      // Whole bytes as bytes, the rest as one field before them.
      const std::uint32_t bits = f.bits();
      Field part = f;
      if (bits % 8 != 0) {
        reportGlobals(f, bits % 8, 1);
        main(part);
      }
      if (bits >= 8) {
        reportGlobals(f, 8, bits / 8);
        main(part);
      }
      return;
    }
    const pf::Capability& cap = f.cap;
    valueGlobals(cap);
    reportGlobals(f, f.bitSize, f.reportCount);
    locals(cap);
    main(f);
  }

  // One main item with each capability's usages, in the parser's order.
  void array(const Unit& unit) {
    // The first field supplies the globals and flags for the whole array, while the usages follow
    // data-index order.
    const Field& f = layout_.fields[unit.fields.front()];
    out_.global(out_.globals.usagePage, usagePageTag, f.cap.usagePage, false);
    out_.global(out_.globals.logicalMin, logicalMinTag, static_cast<std::uint32_t>(f.cap.logicalMin), true);
    out_.global(out_.globals.logicalMax, logicalMaxTag, static_cast<std::uint32_t>(f.cap.logicalMax), true);
    reportGlobals(f, f.bitSize, f.reportCount);
    std::vector<std::size_t> order = unit.fields;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return layout_.fields[a].cap.dataIndexMin < layout_.fields[b].cap.dataIndexMin;
    });
    for (std::size_t i : order) {
      const pf::Capability& cap = layout_.fields[i].cap;
      if (cap.usagePage != f.cap.usagePage) {
        // A usage of another page carries its page in its upper half.
        const std::uint32_t page = std::uint32_t{cap.usagePage} << 16;
        if (cap.isRange) {
          extended(usageMinTag, page | cap.usageMin);
          extended(usageMaxTag, page | cap.usageMax);
        } else {
          extended(usageTag, page | cap.usageMin);
        }
        continue;
      }
      locals(cap);
    }
    main(f);
  }

  // Writes the full four bytes even for a small value, because that length marks a usage that
  // carries its page; item() would shorten one on page 0. Page 0x0C with usage 0xE9 gives E9 00 0C
  // 00 after the tag.
  void extended(std::uint8_t tag, std::uint32_t value) {
    out_.bytes.push_back(static_cast<std::uint8_t>(tag | 3));
    for (int i = 0; i < 4; ++i) out_.bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }

  // Held by reference, so the layout must outlive the Builder.
  const Layout& layout_;
  Writer out_;
  std::vector<std::vector<std::size_t>> before_, after_;
  std::vector<std::size_t> orphanPadding_;
  std::vector<Unit> units_;
  // Points into units_, which gatherUnits() has finished filling and sorting before the first
  // entry is made.
  std::vector<const Unit*> done_;
};

}  // namespace

std::vector<std::uint8_t> writeDescriptor(const Layout& layout) { return Builder(layout).build(); }

}  // namespace zhid::reports
