#pragma once
// The fuzz input as a file the library can open (one per process).
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string fuzzFile(const uint8_t* data, size_t size, const char* ext) {
  static const std::string dir = [] {
    char pattern[] = "/tmp/qvxfuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  const std::string name = dir + "/input." + ext;
  FILE* f = std::fopen(name.c_str(), "wb");
  if (f) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return name;
}
