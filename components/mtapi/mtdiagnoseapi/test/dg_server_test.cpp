// The server-information object of a session's diagnose function set,
// reached as a client reaches it (QueryDiagnoseSessionIF): its request, the
// kept server list it raises as 7035 (at most 20 servers, texts cut to their
// fields), the getter's copy, and the interfaces it answers.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dg_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/mtapi_diagnose.h"
#include "mtapi/mtserverinfo.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"

namespace dg_server_test {

using objtest::ObjEvent;

class DgServerTest : public dgtest::DgApiTest {
 protected:
  // Session 1's server-information object (released by TearDown).
  IMtServerInfo* Info() {
    void* p = nullptr;
    EXPECT_EQ(QueryDiagnoseSessionIF(1, IID_IMtServerInfo, &p), 0u);
    if (p != nullptr) held_.push_back(static_cast<IMtServerInfo*>(p));
    return static_cast<IMtServerInfo*>(p);
  }
  void TearDown() override {
    for (IMtServerInfo* o : held_) (void)o->Release();
    held_.clear();
    dgtest::DgApiTest::TearDown();
  }

 private:
  std::vector<IMtServerInfo*> held_;
};

// A list of n servers: server i is named "srv<i>" (the first with long
// texts), of type i % 6, address 10.0.0.i, logged in when i is odd.
CMtMsg SrvList(int n, const std::string& prefix = "srv") {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp);
  mt::TMTSrvInfoList list;
  for (int i = 0; i < n; ++i) {
    mt::TMTSrvInfo* s = list.add_list();
    s->set_name(i == 0 ? std::string(40, 'n') : prefix + std::to_string(i));
    s->set_domain(i == 0 ? std::string(140, 'd') : prefix + std::to_string(i) + ".example.test");
    s->set_srvtype(static_cast<mt::EmServerType>(i % 6));
    s->set_ip(0x0A000000u + uint32_t(i));
    s->set_state(i % 2 ? mt::emLogin_Succ : mt::emIdle);
    s->set_used(i % 2 == 1);
    s->set_ipv6(i == 0 ? std::string(70, '6') : "fd00::" + std::to_string(i));
  }
  msg.AddBody(list);
  return msg;
}

TEST_F(DgServerTest, TheRequestPostsItsMessageAndTheSetAnswersTheInterface) {
  IMtServerInfo* info = Info();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetSrvInfoReq(), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req, {}, 0));

  void* p = nullptr;
  EXPECT_EQ(info->QueryInterface(IID_IMtApiIF, &p, 1), 0u);
  ASSERT_EQ(p, static_cast<void*>(static_cast<IMtApiIF*>(info)));
  (void)static_cast<IMtApiIF*>(p)->Release();
  p = nullptr;
  EXPECT_EQ(info->QueryInterface(IID_IMtDetect, &p, 1), 1u);
  EXPECT_EQ(p, nullptr);
  // No set for session 9; no out memory.
  EXPECT_EQ(QueryDiagnoseSessionIF(9, IID_IMtServerInfo, &p), 1u);
  EXPECT_EQ(QueryDiagnoseSessionIF(1, IID_IMtServerInfo, nullptr), 1u);
  EXPECT_EQ(p, nullptr);
}

// 25 servers keep 20, in order, texts cut to 32, 128 and 63 characters; the
// event carries the kept list, which the getter copies.
TEST_F(DgServerTest, AListOf25ServersKeepsTheFirst20WithCutTexts) {
  IMtServerInfo* info = Info();
  ASSERT_NE(info, nullptr);
  auto empty = std::make_unique<TMTSrvInfoList_Api>(info->GetSrvInfo());
  EXPECT_TRUE(objtest::AllZero(*empty));

  DeliverMsg(SrvList(25));
  const std::vector<ObjEvent> got = EventsOf(7035);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].len1, 4884u);
  EXPECT_FALSE(got[0].has2);
  auto list = objtest::As<TMTSrvInfoList_Api>(got[0].data1);
  EXPECT_EQ(list->byListCount, 20);
  EXPECT_EQ(std::string(list->atList[0].achName), std::string(32, 'n'));
  EXPECT_EQ(std::string(list->atList[0].achDomain), std::string(128, 'd'));
  EXPECT_EQ(std::string(list->atList[0].achIpv6), std::string(63, '6'));
  for (int i = 1; i < 20; ++i) {
    const TMTSrvInfo_Api& s = list->atList[i];
    EXPECT_EQ(std::string(s.achName), "srv" + std::to_string(i));
    EXPECT_EQ(std::string(s.achDomain), "srv" + std::to_string(i) + ".example.test");
    EXPECT_EQ(s.emSrvtype, i % 6);
    EXPECT_EQ(s.dwIp, 0x0A000000u + uint32_t(i));
    EXPECT_EQ(s.emState, i % 2 ? int32_t(mt::emLogin_Succ) : int32_t(mt::emIdle));
    EXPECT_EQ(s.bUsed, i % 2);
    EXPECT_EQ(std::string(s.achIpv6), "fd00::" + std::to_string(i));
  }
  auto kept = std::make_unique<TMTSrvInfoList_Api>(info->GetSrvInfo());
  EXPECT_EQ(std::memcmp(kept.get(), list.get(), sizeof *kept), 0);
}

// A later answer overwrites the count and the servers it counts; a missing
// or other body raises nothing and keeps the list.
TEST_F(DgServerTest, ALaterAnswerOverwritesWhatItCountsAndABadOneNothing) {
  IMtServerInfo* info = Info();
  ASSERT_NE(info, nullptr);
  DeliverMsg(SrvList(5));
  DeliverMsg(SrvList(2, "new"));
  auto kept = std::make_unique<TMTSrvInfoList_Api>(info->GetSrvInfo());
  EXPECT_EQ(kept->byListCount, 2);
  EXPECT_EQ(std::string(kept->atList[1].achName), "new1");
  EXPECT_EQ(std::string(kept->atList[2].achName), "srv2") << "beyond the count: as the earlier answer left it";
  EXPECT_EQ(EventsOf(7035).size(), 2u);

  ClearEvents();
  Deliver(ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp);
  Deliver(ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp, {{"mt.TU32", "value: 3"}});
  EXPECT_TRUE(Events().empty());
  auto after = std::make_unique<TMTSrvInfoList_Api>(info->GetSrvInfo());
  EXPECT_EQ(std::memcmp(after.get(), kept.get(), sizeof *after), 0);
}

}  // namespace dg_server_test
