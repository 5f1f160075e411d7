// zhid: the command-line tool over zhid.dll. Parses everything first, so that a bad
// argument sends nothing, then runs one command; see help.cpp for the interface.
#include "commands.hpp"
#include "failure.hpp"
#include "library.hpp"
#include "options.hpp"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

BOOL WINAPI onConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  zhidtool::requestStop();
  return TRUE;
}

int fail(zhidtool::Exit code, const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "zhid: %s\n", message.c_str());
  std::fflush(stderr);
  return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zhidtool;
  try {
    const Request request = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    lib::routeLibraryLines(request.verbose ? lib::LineRoute::standardError : lib::LineRoute::hide);
    SetConsoleCtrlHandler(nullptr, FALSE);  // a parent's "ignore Ctrl+C" is inherited
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    const Exit code = run(request);
    std::fflush(stdout);
    return static_cast<int>(code);
  } catch (const Failure& failure) {
    return fail(failure.code(), failure.what());
  } catch (const std::exception& error) {
    return fail(Exit::failed, std::string("unexpected failure: ") + error.what());
  }
}
