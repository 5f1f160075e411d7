#include "describe.h"

#include "items.hpp"

#include <exception>

extern "C" int zhid_describe_items(const uint8_t* bytes, size_t length, const char* indent, FILE* out) {
  try {
    for (const std::string& line : zhiddescribe::itemLines(bytes, length))
      std::fprintf(out, "%s%s\n", indent, line.c_str());
    return 0;
  } catch (const std::exception&) {
    return -1;
  }
}
