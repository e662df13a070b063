// Runs the openssl command-line tool as the other side of a cipher or
// digest test, with files in the fixture's temp directory.
#pragma once

#include <string>
#include <vector>

#include "temp_dir_fixture.h"

class OpensslCliTest : public TempDirTest {
 protected:
  void SetUp() override;
  // Runs "openssl args..." (give full paths); true when it exits with 0.
  bool Openssl(const std::vector<std::string>& args);
  std::string WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) const;
  std::vector<unsigned char> ReadBytes(const std::string& name) const;
  static bool OpensslAvailable();
};

std::string ToHexText(const unsigned char* bytes, size_t length);
