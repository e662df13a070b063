// The remote data share's requests on the real object (the factory's, as a
// session's base function set holds it): each operation posts through the
// object's own session information and changes nothing in the cache.

#include <gtest/gtest.h>

#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "rmt_fixture.h"
#include "structbase.pb.h"

namespace {

class RmtReqShareTest : public RmtShareTest {
 protected:
  void SetUp() override {
    peer_ = bus_.Fake("rmtreqshare");
    share()->SetSessionInfo(0, 0x6E0001, 0, peer_.InsId(), nullptr, nullptr, 0);
  }
  mtbustest::BusHarness bus_;
  mtbustest::FakePeer peer_;
};

TEST_F(RmtReqShareTest, TheOperationsPostTheirRequestsAndLeaveTheCacheAlone) {
  struct Case {
    const char* name;
    uint32_t (*call)(CMtRmtDataShare*);
    uint32_t result;
    const char* message;
  };
  const Case cases[] = {
      {"MTU", [](CMtRmtDataShare* s) { return s->GetMTUCfgReq(); }, 0, ev::Ev_MT_BLL_GetMTUCfg_Req},
      {"bandwidth", [](CMtRmtDataShare* s) { return s->GetBandWidthRtReq(); }, 0, ev::Ev_MT_BLL_GetBandWidthRt_Req},
      {"bandwidth 2", [](CMtRmtDataShare* s) { return s->GetBandWidthRtReq_2(); }, 0,
       ev::Ev_MT_BLL_GetBandWidthRt_Req},
      {"common enable", [](CMtRmtDataShare* s) { return s->GetCommEnableListCfgReq(); }, 1,
       ev::Ev_MT_BLL_GetCommEnableListCfg_Req},
      {"port status", [](CMtRmtDataShare* s) { return s->GetAssVideoPortStatusReq(); }, 0,
       ev::Ev_MT_BLL_AssVideoPortStatus_Req},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(share()), c.result);
    peer_.Expect(c.message).WithBodyCount(0);
    peer_.ExpectNothingElse();
  }
  EXPECT_EQ(share()->GetAudVolOutCfgReq(2), 0u);
  peer_.Expect(ev::Ev_MT_BLL_GetAudVolOutCfg_Req).WithBodyCount(1).With(mtpbtest::Bool(true));
  EXPECT_EQ(share()->GetFunctionIconCfgReq(6), 0u);
  peer_.Expect(ev::Ev_MT_BLL_GetFunctionIconCfg_Req).WithBodyCount(1).With(mtpbtest::U32(6));
  EXPECT_EQ(share()->GetVidImgParamReq(-2, 0, 9), 0u);
  peer_.Expect(ev::Ev_MT_BLL_GetVidImgParam_Req)
      .WithBodyCount(3)
      .WithBody(0, mtpbtest::S32(-2))
      .WithBody(1, mtpbtest::S32(0))
      .WithBody(2, mtpbtest::S32(9));
  peer_.ExpectNothingElse();
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(share()->GetMTUCfg(), 1024u) << "a request leaves the cached value";
}

TEST_F(RmtReqShareTest, AnAnswerToARequestFillsTheCache) {
  EXPECT_EQ(share()->GetMTUCfgReq(), 0u);
  const mtbustest::Expectation request = peer_.Expect(ev::Ev_MT_BLL_GetMTUCfg_Req);
  ASSERT_TRUE(request.Found());
  mt::TU32 v = mtpbtest::U32(1350);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMTUCfg_Rsp, {&v}), 0u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1062u);
  EXPECT_EQ(Payload<uint32_t>(), 1350u);
  EXPECT_EQ(share()->GetMTUCfg(), 1350u);
}

}  // namespace
