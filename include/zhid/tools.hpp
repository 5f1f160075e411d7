// ZHIDTools: the walk over the machine's HID interfaces.
#pragma once

#include <zhid/console_sink.h>
#include <zhid/detail.hpp>
#include <zhid/errors.h>
#include <zhid/export.h>
#include <zhid/layout.h>
#include <zhid/reports.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace ZHID {

class ZHID_API ZHIDTools {
 public:
  // Called once per interface that could be opened and queried, in the setup service's
  // index order. keepGoing is true on entry; clearing it ends the walk after the call.
  using Callback = std::function<void(ZHidDetail detail, bool& keepGoing)>;

  // What the DLL's walk calls per interface: returns whether the walk goes on. It must
  // not throw: the walk cannot carry an exception back to its caller.
  using Visit = bool (*)(const ZHidDetail& detail, void* context);

  // Walks every present HID interface. An exception of the callback (and the
  // bad_function_call of an empty one, at the first delivered detail) ends the walk and
  // is rethrown here, in the host's own code, after the DLL's walk has returned: it never
  // unwinds through the DLL, so it reaches the host with any runtime linkage, -static
  // included. Defined here so that the host's compiler builds it.
  static void enumSystemHid(Callback callback) {
    struct Walk {
      Callback& callback;
      std::exception_ptr failure;
    } walk{callback, nullptr};
    walkSystemHid(
        [](const ZHidDetail& detail, void* context) -> bool {
          Walk& w = *static_cast<Walk*>(context);
          bool keepGoing = true;
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
          try {
            w.callback(detail, keepGoing);
          } catch (...) {
            w.failure = std::current_exception();
            return false;
          }
#else  // a host built without exceptions has nothing to carry
          w.callback(detail, keepGoing);
#endif
          return keepGoing;
        },
        &walk);
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
    if (walk.failure) std::rethrow_exception(walk.failure);
#endif
  }

  // The DLL's walk behind enumSystemHid: visit(detail, context) per interface that could
  // be opened and queried, until it returns false. Throws nothing; an allocation failure
  // inside prints "memory low!" and ends the walk.
  static void walkSystemHid(Visit visit, void* context);

  // Sends every later console line of the library (both interfaces) to sink instead of
  // standard output, with context; null restores standard output. Numbers keep the
  // library's stream base. Takes effect for lines begun after it returns.
  static void setConsoleSink(ZHidConsoleSink sink, void* context);
  // The calling thread's last error code after a failed call of the library (class or
  // flat): the platform's code of the failed step, or a ZHID_ERROR_* refusal code.
  static std::uint32_t lastErrorCode();
  // Its text, UTF-8: the platform's message (English where the system has it) or the
  // library's fixed English text; empty when the platform has none for the code.
  static std::string lastErrorText();

  // The manufacturer, product and serial-number strings of the interface at path, in
  // full UTF-8; a string the device lacks is empty. False, leaving all three as they
  // were, when path cannot be opened. Prints nothing.
  static bool getPathStrings(const std::string& path, std::string& manufacturer,
                             std::string& product, std::string& serial);
  // The report layout of the interface at path (see layout.h: the host sets
  // layout.size first). False when the size is refused or path cannot be opened or
  // parsed. Prints nothing.
  static bool getPathLayout(const std::string& path, ZHidLayout& layout);
  // The rebuilt report descriptor of the interface at path (see reports.h); empty when
  // path cannot be opened or parsed or memory runs out. Prints nothing.
  static std::vector<std::uint8_t> getPathReportDescriptor(const std::string& path);
  // Its reports per type and ID and its fields, as the flat getPathReports and
  // getPathReportFields fill them. False as getPathReportDescriptor. Print nothing.
  static bool getPathReports(const std::string& path, std::vector<ZHidReport>& reports);
  static bool getPathReportFields(const std::string& path, std::vector<ZHidReportField>& fields);
};

}  // namespace ZHID
