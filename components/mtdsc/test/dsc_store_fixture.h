#pragma once
// A data store server on an ephemeral loopback port in a temporary
// directory, with the process's clients pointed at it, for one test.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "zurtest/temp_dir.h"

class DscStoreTest : public ::testing::Test {
 protected:
  // prefix: the temporary directory's name prefix.
  explicit DscStoreTest(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    dir_ = zurtest::MakeTempDir(prefix_);
    ASSERT_FALSE(dir_.empty());
    uint16_t port = 0;
    ASSERT_EQ(InitDSS(&port, dir_.c_str()), 1);
    InitMtDsc(port);
  }
  void TearDown() override {
    mtDscSetReInit(0);
    mtDscQuit();
    QuitDSS();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;

 private:
  const char* prefix_;
};
