#pragma once
// Test helpers: what the platform print and the registry's print function wrote.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "zurtest/telnet_capture.h"

namespace mtblock_test {

using zurtest::Mu;
using zurtest::Sink;
using zurtest::Telnet;

inline std::string& Printed() {
  static std::string text;
  return text;
}

// A print function for the registry.
inline void Print(const char* format, ...) {
  char buf[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  std::lock_guard lock(Mu());
  Printed() += buf;
}

// The platform log's telnet output and what the registry printed.
class OutputFixture : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    TelnetFixture::SetUp();
    TakePrinted();
  }
  static std::string TakePrinted() {
    std::lock_guard lock(Mu());
    std::string out;
    out.swap(Printed());
    return out;
  }
};

}  // namespace mtblock_test
