/*
 * Keeps, for each attached object, the report data read from its device: the preparsed data, the
 * capabilities and the report lengths. attach() reads all of it first and stores it only when
 * complete, find() looks it up, and detach() drops it. They share one process-wide registry, whose
 * map is used under its monitor. The pointer from find() outlives the lock, so the object must not
 * be attached again or detached while that pointer is in use.
 */
#include "reports/device_reports.hpp"

#include "platform/threads.hpp"
#include "reports/report_layout.hpp"

#include <atomic>
#include <map>
#include <memory>

namespace zhid::reports {

namespace {

struct Registry {
  pf::Monitor monitor;
  std::map<const void*, std::unique_ptr<DeviceReports>> kept;
};

// Made by the first start that reads reports, never destroyed: objects may stop during
// the process's exit.
Registry* registry(bool make) {
  // Kept apart from the registry's own static, so that find() and detach() can ask for it without
  // creating it; they get null until a first attach succeeds in reading.
  static std::atomic<Registry*> instance{nullptr};
  if (!make) return instance.load();
  static Registry* const made = new Registry;
  instance.store(made);
  return made;
}

std::vector<pf::Capability> capsOf(pf::Preparsed preparsed, pf::ReportKind kind, std::uint16_t count,
                                   bool buttons) {
  std::vector<pf::Capability> caps(count);
  std::uint16_t length = count;
  // A count of 0 skips the query and gives an empty list. Otherwise the list is cut to the length
  // left after the call.
  if (count != 0) (buttons ? pf::getButtonCaps : pf::getValueCaps)(preparsed, kind, caps.data(), length);
  caps.resize(length);
  return caps;
}

std::unique_ptr<DeviceReports> read(pf::Handle handle) {
  // The owner first: an allocation that fails after the query would leak the data.
  auto reports = std::make_unique<DeviceReports>();
  pf::Preparsed raw = nullptr;
  if (!pf::getPreparsedData(handle, raw)) return nullptr;
  // From here the destructor frees the data on any early return or exception.
  reports->preparsed = raw;
  std::optional<Layout> layout = probeLayout(raw);
  if (!layout) return nullptr;
  reports->caps = layout->caps;
  for (const Report& report : layout->reports)
    reports->lengths[kindIndex(report.kind)][report.id] = report.byteLength;
  // Both arrays must follow the kind order of kindAt(): input, output, feature.
  const std::uint16_t buttons[] = {reports->caps.NumberInputButtonCaps, reports->caps.NumberOutputButtonCaps,
                                   reports->caps.NumberFeatureButtonCaps};
  const std::uint16_t values[] = {reports->caps.NumberInputValueCaps, reports->caps.NumberOutputValueCaps,
                                  reports->caps.NumberFeatureValueCaps};
  for (std::size_t k = 0; k < kindCount; ++k) {
    reports->buttonCaps[k] = capsOf(raw, kindAt(k), buttons[k], true);
    reports->valueCaps[k] = capsOf(raw, kindAt(k), values[k], false);
  }
  return reports;
}

}  // namespace

DeviceReports::~DeviceReports() {
  if (preparsed != nullptr) pf::freePreparsedData(preparsed);
}

std::uint16_t DeviceReports::kindLength(std::size_t kind) const {
  return kind == 0 ? caps.InputReportByteLength : kind == 1 ? caps.OutputReportByteLength : caps.FeatureReportByteLength;
}

void attach(const void* object, pf::Handle handle) noexcept {
  // Dropping the old entry first means a failed read leaves nothing stale behind. The device is
  // then read without the lock, so lookups for other objects are not held up.
  detach(object);
  try {
    std::unique_ptr<DeviceReports> reports = read(handle);
    if (!reports) return;
    Registry* r = registry(true);
    pf::Locked locked(r->monitor);
    r->kept[object] = std::move(reports);
  } catch (...) {
    // No reports kept: the by-ID calls refuse.
  }
}

void detach(const void* object) noexcept {
  Registry* r = registry(false);
  if (r == nullptr) return;
  // Declared outside the locked block, so the data is freed after the lock is released.
  std::unique_ptr<DeviceReports> dropped;
  {
    pf::Locked locked(r->monitor);
    auto it = r->kept.find(object);
    if (it == r->kept.end()) return;
    dropped = std::move(it->second);
    r->kept.erase(it);
  }
}

const DeviceReports* find(const void* object) noexcept {
  Registry* r = registry(false);
  if (r == nullptr) return nullptr;
  pf::Locked locked(r->monitor);
  auto it = r->kept.find(object);
  return it == r->kept.end() ? nullptr : it->second.get();
}

}  // namespace zhid::reports
