// The call capability: the send and the receive struct into one record.

#include <gtest/gtest.h>

#include <memory>

#include "mtapi/apiconv_cap.h"
#include "structconf.pb.h"

namespace {

// 32 KB each: on the heap.
struct ConvCapPair {
  std::unique_ptr<TMtSendCap_Api> send = std::make_unique<TMtSendCap_Api>();
  std::unique_ptr<TMtRecvCap_Api> recv = std::make_unique<TMtRecvCap_Api>();
};

TEST(ConvCapability, AllCountsZeroGiveTheVendorEmptyListsAndOneEmptyDecoderSet) {
  ConvCapPair cap;
  mt::TMtCap record;
  ASSERT_EQ(1, Api2Pb_TMtCap(cap.send.get(), cap.recv.get(), &record));
  EXPECT_EQ(2u, record.vendor());
  ASSERT_TRUE(record.has_send_cap());
  EXPECT_EQ(0, record.send_cap().main_aud_send_cap_size());
  EXPECT_EQ(0, record.send_cap().main_vid_send_cap_size());
  ASSERT_TRUE(record.has_recv_cap());
  ASSERT_EQ(1, record.recv_cap().h323_dec_cap().dec_simu_cap_size());
  const mt::TDecSimuCap& simu = record.recv_cap().h323_dec_cap().dec_simu_cap(0);
  EXPECT_EQ(0, simu.aud_list_size());
  EXPECT_EQ(0, simu.main_vid_list_size());
  EXPECT_EQ(0, simu.ass_vid_list_size());
}

TEST(ConvCapability, TheDecoderSetNumbersTheFirstListsOfTheReceiveStruct) {
  ConvCapPair cap;
  cap.send->dwMainAudSendCapNum = 1;
  cap.send->atMainAudSendCap[0].dwAudListCount = 1;
  cap.recv->dwMainAudSendCapNum = 1;
  cap.recv->atMainAudSendCap[0].dwAudListCount = 2;
  cap.recv->dwMainVidSendCapNum = 2;
  cap.recv->atMainVidSendCap[0].dwVidListCount = 3;
  cap.recv->atMainVidSendCap[1].dwVidListCount = 1;
  cap.recv->dwAssVidSendCapNum = 1;
  cap.recv->atAssVidSendCap[0].dwVidListCount = 1;
  mt::TMtCap record;
  ASSERT_EQ(1, Api2Pb_TMtCap(cap.send.get(), cap.recv.get(), &record));
  ASSERT_EQ(1, record.send_cap().main_aud_send_cap_size());
  EXPECT_EQ(1, record.send_cap().main_aud_send_cap(0).aud_list_size());
  EXPECT_EQ(30u, record.send_cap().main_aud_send_cap(0).aud_list(0).pack_time());
  ASSERT_EQ(2, record.recv_cap().main_vid_recv_cap_size());
  EXPECT_EQ(3, record.recv_cap().main_vid_recv_cap(0).vid_list_size());
  EXPECT_EQ(1, record.recv_cap().ass_vid_recv_cap_size());
  const mt::TDecSimuCap& simu = record.recv_cap().h323_dec_cap().dec_simu_cap(0);
  ASSERT_EQ(2, simu.aud_list_size());
  EXPECT_EQ(0u, simu.aud_list(0));
  EXPECT_EQ(1u, simu.aud_list(1));
  ASSERT_EQ(3, simu.main_vid_list_size());
  EXPECT_EQ(2u, simu.main_vid_list(2));
  EXPECT_EQ(1, simu.ass_vid_list_size());
}

// Counts above the arrays are clipped (3, 4, 3, 3) rather than read past
// them; a converted twice record appends twice.
TEST(ConvCapability, CountsAboveTheArraysClipAndASecondConversionAppends) {
  ConvCapPair cap;
  cap.send->dwMainAudSendCapNum = 9;
  cap.send->dwMainVidSendCapNum = 9;
  cap.send->dwAssAudSendCapNum = 9;
  cap.send->dwAssVidSendCapNum = 9;
  mt::TMtCap record;
  ASSERT_EQ(1, Api2Pb_TMtCap(cap.send.get(), cap.recv.get(), &record));
  EXPECT_EQ(3, record.send_cap().main_aud_send_cap_size());
  EXPECT_EQ(4, record.send_cap().main_vid_send_cap_size());
  EXPECT_EQ(3, record.send_cap().ass_aud_send_cap_size());
  EXPECT_EQ(3, record.send_cap().ass_vid_send_cap_size());
  ASSERT_EQ(1, Api2Pb_TMtCap(cap.send.get(), cap.recv.get(), &record));
  EXPECT_EQ(6, record.send_cap().main_aud_send_cap_size());
  EXPECT_EQ(2, record.recv_cap().h323_dec_cap().dec_simu_cap_size());
}

// A format outside its enumeration refuses the whole conversion and leaves
// the record as it was; null pointers are refused.
TEST(ConvCapability, ARefusedElementOrANullPointerWritesNothing) {
  ConvCapPair cap;
  cap.recv->dwMainAudSendCapNum = 1;
  cap.recv->atMainAudSendCap[0].dwAudListCount = 1;
  cap.recv->atMainAudSendCap[0].atAudList[0].emFormat = 9999;
  mt::TMtCap record;
  EXPECT_EQ(0, Api2Pb_TMtCap(cap.send.get(), cap.recv.get(), &record));
  EXPECT_FALSE(record.has_vendor());
  EXPECT_FALSE(record.has_recv_cap());
  EXPECT_EQ(0, Api2Pb_TMtCap(nullptr, cap.recv.get(), &record));
  EXPECT_EQ(0, Api2Pb_TMtCap(cap.send.get(), nullptr, &record));
  EXPECT_EQ(0, Api2Pb_TMtCap(cap.send.get(), cap.recv.get(), nullptr));
}

}  // namespace
