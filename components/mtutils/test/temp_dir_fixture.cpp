#include "temp_dir_fixture.h"
#include "zurtest/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

void TempDirTest::SetUp() {
  dir_ = zurtest::MakeTempDir("mtutils_test");
  ASSERT_FALSE(dir_.empty());
}

void TempDirTest::TearDown() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDirTest::WriteFile(const std::string& name, const std::string& content) const {
  const std::string path = Path(name);
  std::ofstream out(path, std::ios::binary);
  out << content;
  return path;
}

std::string TempDirTest::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}
