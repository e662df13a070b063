// ZurOpenPrivateFile on real files of a temporary directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "zur/os.h"
#include "zurtest/temp_dir.h"

namespace {

TEST(OsFileTest, OnlyARegularFileOfOursThatNobodyElseMayReadOpens) {
  zurtest::TempDir dir("zurosfile");
  const std::string own = dir.path() + "/own";
  std::ofstream(own) << "secret\n";
  ASSERT_EQ(chmod(own.c_str(), 0600), 0);
  const std::string shared = dir.path() + "/shared";
  std::ofstream(shared) << "x\n";
  ASSERT_EQ(chmod(shared.c_str(), 0640), 0);
  const std::string link = dir.path() + "/link";
  ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
  const struct {
    const char* name;
    std::string path;
    int error;  // 0: opens
  } rows[] = {
      {"ours, 0600", own, 0},
      {"readable by the group", shared, EPERM},
      {"a symbolic link to ours", link, ELOOP},
      {"a directory", dir.path(), EPERM},
      {"missing", dir.path() + "/none", ENOENT},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    errno = 0;
    const int fd = ZurOpenPrivateFile(row.path.c_str());
    if (row.error == 0) {
      ASSERT_GE(fd, 0);
      char text[7] = {};
      EXPECT_EQ(read(fd, text, 6), 6);
      EXPECT_STREQ(text, "secret");
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
      close(fd);
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(errno, row.error);
    }
  }
  EXPECT_EQ(ZurOpenPrivateFile(nullptr), -1);
}

}  // namespace
