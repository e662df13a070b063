// The command record and frames keep their sizes (the layout asserts sit with
// the records); the module prints the record size it was built with.
#include <gtest/gtest.h>

#include "ds_types.h"

TEST(DsLayout, CommandRecordIs7176Bytes) {
  EXPECT_EQ(sizeof(TDSCommand), 7176u);
  EXPECT_EQ(sizeof(TDSCmdFrameHead) + sizeof(TDSCommand) + sizeof(TDSUserDataExt), kDsCmdFrameSizeExt);
}
