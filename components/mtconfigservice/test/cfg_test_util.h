#pragma once
// Test helpers: a temporary directory and what the platform print wrote.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "mtbustest/bus_harness.h"
#include "mtlog/mtlog.h"
#include "mtservicetest/service_fixture.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace cfg_test {

// A fresh directory under the system's temporary directory, removed at the end.
using zurtest::TempDir;

// Output of the sqlite3 tool for one statement on a database file, without
// the final newline.
using mtservicetest::Sqlite;

// The component log file of this process, under a directory that lives
// until the process ends.
inline const std::string& LogFile() {
  static const std::string file = [] {
    static TempDir* logDir = new TempDir();  // lives until the process ends
    return logDir->path() + "/mtlog.txt";
  }();
  return file;
}
// A mark in the log file: its size now. The logging client (module MDL_CFG
// on, file output on) is started again first, on the platform that runs
// now: the "FileLog" task that writes the file belongs to the platform it
// was started on, which ends with the test that started it.
inline uintmax_t LogSize() {
  mtLogStop();
  mtLogInit(LogFile().c_str(), 0, "");
  mtLogRegModule("MDL_CFG", "cfgsrv", 0);
  mtLogEnableAll(1);  // file output on
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(LogFile(), ec);
  return ec ? 0 : size;
}
inline std::string LogSince(uintmax_t from) {
  std::ifstream in(LogFile(), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
// Whether the line has been written after from. Records go to the file
// through the "FileLog" application, whose task runs on its own (a stepping
// bus does not step it): under the bus harness the bus is run until idle,
// so that what its applications log is posted, and the file is read until
// the line is there (at most 10 s). The log file is the process's: a test
// that is not the first of the process finds the FileLog task started by an
// earlier one, still writing on its own.
inline bool Logged(uintmax_t from, const std::string& line) {
  mtbustest::BusHarness* bus = mtbustest::BusHarness::Current();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    if (bus != nullptr) bus->RunUntilIdle();
    if (LogSince(from).find(line) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

using zurtest::Mu;
using zurtest::Sink;
using zurtest::Telnet;

// The platform log's telnet output (the screen of ZurPrintf).
class PrintFixture : public zurtest::TelnetFixture {
 protected:
  static std::string TakePrinted() { return zurtest::TakeTelnet(); }
};

}  // namespace cfg_test
