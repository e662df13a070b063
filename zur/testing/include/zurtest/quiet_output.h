#pragma once
// Test support for fuzz targets: standard output sent to /dev/null. The
// platform prints its WARN and ERROR lines there, and a target's inputs,
// mostly malformed, would each print some; the replay of a corpus reports
// on standard error.

#include <fcntl.h>
#include <unistd.h>

namespace zurtest {

inline void SendStandardOutputAway() {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  (void)::dup2(null, STDOUT_FILENO);
  ::close(null);
}

}  // namespace zurtest
