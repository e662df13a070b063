// Before the paths are made the getters give the bare table paths.

#include <gtest/gtest.h>

#include <string>

#include "mtcommon/mthelpers.h"

namespace {

TEST(SysPathsBeforeInit, GiveTheBareTablePaths) {
  MtSetSysPathPrefix("/never/used", kMtSysPathConf);  // set, but the paths are not made
  char buf[256] = {};
  ASSERT_EQ(MtGetSysFilePath(1, buf, sizeof buf, 0), 1);
  EXPECT_STREQ(buf, "/conf/mtcfg.db");
  ASSERT_EQ(MtGetSysFilePath(9, buf, sizeof buf, 1), 1);
  EXPECT_STREQ(buf, "/log/mtlog.txt");
  ASSERT_EQ(MtGetSysDirPath(11, buf, sizeof buf, 0), 1);
  EXPECT_STREQ(buf, "./conf/netlog/");
  ASSERT_EQ(MtGetSysDirPath(3, buf, sizeof buf, 1), 1);
  EXPECT_STREQ(buf, "/log/");
}

}  // namespace
