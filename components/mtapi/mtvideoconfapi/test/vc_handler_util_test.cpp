// A body turned into its API record, as the hand-written handlers read
// their bodies: the record converted and zero where it is silent, or false
// and the out record untouched when the body is missing or of another type.

#include <gtest/gtest.h>

#include <cstring>

#include "mtapi/apistruct_structcfg.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_handler_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace vc_handler_util_test {

CMtMsg StreamAfterNumber() {
  mt::TU32 number;
  number.set_value(9);
  mt::TStreamInfo stream;
  stream.set_stream_id(42);
  stream.set_band_width(2048);
  CMtMsg msg;
  msg.AddBody(number);
  msg.AddBody(stream);
  return msg;
}

TEST(VcHandlerUtilTest, ABodyOfTheRecordIsConvertedAndTheRestZeroed) {
  const CMtMsg msg = StreamAfterNumber();
  TStreamInfo_Api info;
  std::memset(&info, 0x5a, sizeof info);
  ASSERT_TRUE(mtvc::ApiBodyOf<mt::TStreamInfo>(&msg, 1, Pb2Api_VodStreamStatus, &info));
  EXPECT_EQ(info.dwStreamId, 42u);
  EXPECT_EQ(info.dwBandWidth, 2048u);
  EXPECT_EQ(info.dwSpeedScale, 0);
  EXPECT_EQ(info.dwStartTime, 0u);
  EXPECT_EQ(info.dwEndTime, 0u);
  EXPECT_EQ(info.dwCurTime, 0u);
}

TEST(VcHandlerUtilTest, AMissingBodyAnotherRecordOrNoMessageLeavesTheOutRecordUntouched) {
  const CMtMsg msg = StreamAfterNumber();
  struct Case {
    const char* what;
    const CMtMsg* msg;
    uint32_t index;
  };
  const Case cases[] = {{"another record", &msg, 0}, {"no such body", &msg, 2}, {"no message", nullptr, 0}};
  for (const Case& c : cases) {
    TStreamInfo_Api info;
    std::memset(&info, 0x5a, sizeof info);
    TStreamInfo_Api before;
    std::memcpy(&before, &info, sizeof info);
    EXPECT_FALSE(mtvc::ApiBodyOf<mt::TStreamInfo>(c.msg, c.index, Pb2Api_VodStreamStatus, &info)) << c.what;
    EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0) << c.what;
  }
}

}  // namespace vc_handler_util_test
