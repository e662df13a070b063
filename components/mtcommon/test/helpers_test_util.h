#pragma once
// Test helpers: a temporary directory and what the platform print wrote.

#include <gtest/gtest.h>

#include <string>

#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace helpers_test {

// A fresh directory, removed at the end.
using TempDir = zurtest::TempDir;

// The platform log's telnet output (the screen of ZurPrintf).
class PrintFixture : public zurtest::TelnetFixture {
 protected:
  static std::string TakePrinted() { return zurtest::TakeTelnet(); }
};

}  // namespace helpers_test
