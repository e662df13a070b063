// The converters of the meeting-control object's own structs: the room ids
// of a meeting-list page and the notification type of a clear request.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mtapi/mtapi_structs.h"
#include "structrest.pb.h"

namespace mg_rslt_conv_test {

TEST(MgRsltConvTest, RoomIdsOfAPageAreCutAtTheStructsCapacity) {
  mt::TMTRoomids ids;
  ids.set_count(5);  // the record's own count is not what was copied
  for (int i = 0; i < 1003; ++i) ids.add_items(uint32_t(i + 1));
  auto out = std::make_unique<TMTRoomIDs_Api>();
  std::memset(static_cast<void*>(out.get()), 0, sizeof *out);
  EXPECT_EQ(Pb2Api_TMTRoomids(&ids, out.get()), 1);
  EXPECT_EQ(out->iCount, 1000);
  EXPECT_EQ(out->aiItems[999], 1000);
  ids.Clear();
  ids.add_items(7);
  EXPECT_EQ(Pb2Api_TMTRoomids(&ids, out.get()), 1);
  EXPECT_EQ(out->iCount, 1);
  EXPECT_EQ(Pb2Api_TMTRoomids(nullptr, out.get()), 0);
}

TEST(MgRsltConvTest, ClearNotifyTakesItsTypeUpToTheZero) {
  TAppClearNotify_Api in{};
  std::strcpy(in.achNotifyType, "meeting");
  mt::TAppClearNotify rec;
  EXPECT_EQ(Api2Pb_TAppClearNotify(&in, &rec), 1);
  EXPECT_EQ(rec.notifytype(), "meeting");
  std::memset(in.achNotifyType, 'n', sizeof in.achNotifyType);  // no zero: at most the array
  EXPECT_EQ(Api2Pb_TAppClearNotify(&in, &rec), 1);
  EXPECT_LE(rec.notifytype().size(), sizeof in.achNotifyType);
}

}  // namespace mg_rslt_conv_test
