// Figures, not a timed test: what opening a device object by its path costs under Wine
// with the standard device set, by initDevice3 (a walk up to the path) and by openPath
// (one query of that interface), and what a host that asks for presence once per open
// pays on top (the listener's start and one check with the setup service). Fails only
// when an open fails.
#include <zhid/zhid.hpp>

#include "console.hpp"
#include "support.hpp"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int rounds = 20;

// Milliseconds per open-and-stop, the console lines discarded; negative when one failed.
template <typename Open>
double perOpen(Open open) {
  e2e::Console console;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    ZHID::ZUSBDevice device;
    if (!open(device)) return -1;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  console.lines();
  return std::chrono::duration<double, std::milli>(elapsed).count() / rounds;
}

}  // namespace

int main() {
  const std::size_t interfaces = e2e::platformPaths().size();
  int status = 0;
  for (const char* tag : {"numbered", "buttons"}) {
    const std::string path = e2e::pathOf(tag);
    std::size_t index = 0;
    for (const std::string& listed : e2e::platformPaths()) {
      if (listed == path) break;
      ++index;
    }
    const double walked = perOpen([&](ZHID::ZUSBDevice& d) { return d.initDevice3(path); });
    const double direct = perOpen([&](ZHID::ZUSBDevice& d) { return d.openPath(path); });
    std::printf("%-9s (index %zu of %zu interfaces): initDevice3 %7.2f ms, openPath %7.2f ms per open\n",
                tag, index, interfaces, walked, direct);
    const double asked = perOpen([&](ZHID::ZUSBDevice& d) { return d.openPath(path) && d.isPresent(); });
    std::printf("%-9s openPath and a first isPresent %7.2f ms per open\n", tag, asked);
    if (walked < 0 || direct < 0 || asked < 0) status = 1;
  }
  return status;
}
