// Fields of this process's /proc/self/status, for the memory and thread figures.
#pragma once

#include <fstream>
#include <string>

namespace lumetra::bench {

// The number after `field` ("VmRSS:", "Threads:", ...; kB for the memory ones), -1 if absent.
inline long StatusField(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field) {
      long value = 0;
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

}  // namespace lumetra::bench
