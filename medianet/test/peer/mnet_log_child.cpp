// A second process of the log tests: sets up the library log in the
// directory it is given, writes one line to its log file, reports
// "slot=%d ret=%d" and holds its slot until its standard input closes.
//
//   medianet_log_child <log directory>

#include <unistd.h>

#include <cstdio>

#include "common/mnet_log.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <log directory>\n", argv[0]);
    return 2;
  }
  if (mnet_log_set_dir(argv[1]) != 0) return 3;
  const s32 ret = mnet_log_init();
  // The line first, then the report: the test reads the file once the
  // report has come.
  if (ret == 0) {
    mnet_log_set_dst(0, MNET_LOG_DST_FILE);
    MNET_LOG_I(nullptr, -1, "[core]child pid %d\n", static_cast<int>(getpid()));
  }
  std::printf("slot=%d ret=%d\n", mnet_log_slot(), ret);
  std::fflush(stdout);
  char byte;
  while (read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return 0;
}
