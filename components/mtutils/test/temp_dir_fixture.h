// A fresh directory under /tmp for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes content to dir/name and returns the path.
  std::string WriteFile(const std::string& name, const std::string& content) const;
  std::string ReadFile(const std::string& name) const;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};
