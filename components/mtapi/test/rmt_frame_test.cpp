// The remote data share's frame: the factory's object and its interfaces,
// the start values, the update pattern of a generated row (no body, another
// record, an empty record, a name that matches none, no observer, after
// Exit) and the cache lock between the API task and a getter's thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mtapi/apiconv_erased.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrmtdatashare_rows.h"
#include "rmt_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

using RmtFrameTest = RmtShareTest;

// What the base function set subscribes for a session (tables/subscribe.tsv).
constexpr const char* kRmtFrameSubscribed[] = {
#include "mtbasefset_subscribe.inc"
};

// A SIP server record whose texts and numbers all carry one mark.
mt::TMtSipSvrAddr RmtFrameSip(char mark, uint32_t n) {
  mt::TMtSipSvrAddr r;
  const std::string text(120, mark);
  r.set_is_enable(true);
  r.set_domain(text);
  r.set_ip(n);
  r.set_port(n);
  r.set_expire(n);
  r.set_validate_name(text);
  r.set_host_port(n);
  r.set_auth_name(text);
  r.set_tlsport(n);
  r.set_gtlsport(n);
  r.set_pxydomain(text);
  r.set_ipv6(std::string(60, mark));
  return r;
}

// The item is all of one mark (or still all zero).
bool RmtFrameWhole(const TMtSipSvrAddr_Api& a) {
  if (a.dwIp == 0) {
    return a.achDomain[0] == 0 && a.dwPort == 0 && a.dwGtlsPort == 0 && a.achIpv6[0] == 0 && a.achPxyDomain[0] == 0;
  }
  const char mark = a.dwIp == 1 ? 'a' : 'b';
  return (a.dwIp == 1 || a.dwIp == 2) && a.dwPort == a.dwIp && a.dwExpire == a.dwIp && a.dwHostPort == a.dwIp &&
         a.dwTlsPort == a.dwIp && a.dwGtlsPort == a.dwIp && a.achDomain[0] == mark && a.achDomain[119] == mark &&
         a.achValidateName[119] == mark && a.achAuthName[119] == mark && a.achPxyDomain[119] == mark &&
         a.achIpv6[59] == mark && a.bIsEnable == 1;
}

}  // namespace

TEST_F(RmtFrameTest, TheIdsAreTheInterfacesBytes) {
  struct Case {
    const char* name;
    const TMtApiGuid* id;
    uint8_t bytes[16];
  };
  const std::vector<Case> cases = {
      {"IMtDataShare", &IID_IMtDataShare,
       {0xa4, 0x17, 0x2d, 0xe9, 0x7e, 0x94, 0x97, 0x42, 0x94, 0x76, 0x1b, 0x89, 0x8f, 0xa2, 0xba, 0x95}},
      {"IMtApiIF", &IID_IMtApiIF,
       {0x98, 0x58, 0x17, 0x28, 0x47, 0x44, 0x53, 0x44, 0x82, 0x59, 0x1e, 0x22, 0xef, 0x9e, 0x88, 0x32}},
      {"IMtRmtDataShare", &IID_IMtRmtDataShare,
       {0xc3, 0xaa, 0x8b, 0x93, 0xef, 0xd5, 0xca, 0x4e, 0xad, 0x47, 0x7f, 0xed, 0x05, 0x56, 0x96, 0x9d}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::memcmp(c.id, c.bytes, 16), 0) << c.name;
  }
}

TEST_F(RmtFrameTest, QueryInterfaceAnswersItsThreeIdsWithAReference) {
  struct Case {
    const char* name;
    const TMtApiGuid* id;
    bool answers;
  };
  const std::vector<Case> cases = {
      {"IMtDataShare", &IID_IMtDataShare, true},   {"IMtApiIF", &IID_IMtApiIF, true},
      {"IMtRmtDataShare", &IID_IMtRmtDataShare, true}, {"IMtBaseApi", &IID_IMtBaseApi, false},
      {"IMtFSet", &IID_IMtFSet, false},            {"the class id", &CLSID_CMtRmtDataShare, false},
  };
  for (const Case& c : cases) {
    // The factory's reference is the only one.
    EXPECT_EQ(share()->AddRef(), 0) << c.name;  // the count is 2
    EXPECT_EQ(share()->Release(), 1) << c.name;
    void* out = reinterpret_cast<void*>(0x1);
    const uint32_t ret = share()->QueryInterface(*c.id, &out, 0);
    if (c.answers) {
      EXPECT_EQ(ret, 0u) << c.name;
      EXPECT_EQ(out, static_cast<void*>(static_cast<IMtApiIF*>(share()))) << c.name;
      EXPECT_EQ(share()->Release(), 1) << c.name;  // the query's reference
    } else {
      EXPECT_EQ(ret, 1u) << c.name;
      EXPECT_EQ(out, nullptr) << c.name;
      EXPECT_EQ(share()->AddRef(), 0) << c.name;  // no reference taken: the count is 2
      EXPECT_EQ(share()->Release(), 1) << c.name;
    }
  }
  // Through the interface a caller holds.
  void* ds = nullptr;
  ASSERT_EQ(share()->QueryInterface(IID_IMtDataShare, &ds, 0), 0u);
  EXPECT_EQ(static_cast<IMtDataShare*>(ds)->GetMTUCfg(), 1024u);
  EXPECT_EQ(static_cast<IMtDataShare*>(ds)->Release(), 1);
  EXPECT_EQ(share()->QueryInterface(IID_IMtDataShare, nullptr, 0), 1u);
}

TEST_F(RmtFrameTest, TheFactoryMakesTheShareForTheRemoteClass) {
  int appType = 1;
  IMtApiIF* obj = nullptr;
  ASSERT_EQ(CreateBaseObject(CLSID_CMtRmtDataShare, &obj, &appType), 0u);
  void* rmt = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IMtRmtDataShare, &rmt, 0), 0u);
  auto* share = static_cast<IMtRmtDataShare*>(rmt);
  EXPECT_EQ(share->GetMTUCfg(), 1024u);
  EXPECT_GT(share->GetMsgNames().size(), 0u);
  EXPECT_EQ(share->GetErrCode(10), 10100010u);  // error module 1
  EXPECT_EQ(share->Release(), 1);
  EXPECT_EQ(obj->Release(), 0);
}

TEST_F(RmtFrameTest, EveryNameOfTheRowsIsBoundOnce) {
  size_t names = 0;
  for (uint32_t i = 0; i < kRmtCacheRowCount; ++i) {
    const TRmtCacheRow& row = kRmtCacheRows[i];
    for (uint8_t n = 0; n < row.nNames; ++n) {
      EXPECT_TRUE(share()->IsMsgRegistered(row.names[n].name)) << row.handler << " " << row.names[n].name;
      ++names;
    }
  }
  EXPECT_EQ(names, kRmtRouteCount);
  EXPECT_EQ(share()->GetMsgNames().size(), kRmtRouteCount);
  for (const std::string& name : share()->GetMsgNames()) {
    EXPECT_TRUE(std::string_view(name).starts_with(ev::family::kMtBll)) << name;
    const bool rsp = name.size() > 4 && name.compare(name.size() - 4, 4, "_Rsp") == 0;
    const bool ntf = name.size() > 4 && name.compare(name.size() - 4, 4, "_Ntf") == 0;
    EXPECT_TRUE(rsp || ntf) << name;
  }
}

TEST_F(RmtFrameTest, AGeneratedRowPostsTheCachedItemWithTheEventOfItsName) {
  mt::TU32 v;
  v.set_value(1500);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetMTUCfg_Ntf, {&v}), 0u);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1061u);
  EXPECT_EQ(events()[0].len2, 0u);
  EXPECT_TRUE(events()[0].p2.empty());
  EXPECT_EQ(Payload<uint32_t>(), 1500u);
  EXPECT_EQ(share()->GetMTUCfg(), 1500u);
  // The observer's result is the handler's.
  SetObserverResult(7);
  v.set_value(1400);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMTUCfg_Rsp, {&v}), 7u);
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[1].event, 1062u);
  EXPECT_EQ(Payload<uint32_t>(1), 1400u);
}

TEST_F(RmtFrameTest, NoBodyOrAnotherRecordChangesNothing) {
  mt::TU32 v;
  v.set_value(1500);
  mt::TMtSUSAddr foreign;
  foreign.set_ip(9);
  struct Case {
    const char* name;
    const char* message;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const std::vector<Case> cases = {
      {"no body", ev::Ev_MT_BLL_SetMTUCfg_Ntf, {}},
      {"another record", ev::Ev_MT_BLL_SetMTUCfg_Ntf, {&foreign}},
      {"the record second", ev::Ev_MT_BLL_GetMTUCfg_Rsp, {&foreign, &v}},
      {"a record of its own read as another", ev::Ev_MT_BLL_SetSUSCfg_Ntf, {&v}},
  };
  for (const Case& c : cases) {
    CMtMsg msg;
    msg.SetMsgId(c.message);
    for (const auto* b : c.bodies) msg.AddBody(*b);
    EXPECT_EQ(share()->HandleMsg(&msg, 0, 0), 0u) << c.name;
    EXPECT_TRUE(events().empty()) << c.name;
    EXPECT_EQ(share()->GetMTUCfg(), 1024u) << c.name;
    EXPECT_EQ(share()->GetSUSCfg().dwIp, 0u) << c.name;
  }
}

TEST_F(RmtFrameTest, ARecordWithNoFieldGivesTheDefaults) {
  mt::TMtSipSvrAddr full = RmtFrameSip('a', 1);
  ASSERT_EQ(Feed(ev::Ev_MT_BLL_SetSipSvrCfg_Ntf, {&full}), 0u);
  ASSERT_EQ(share()->GetSipSvrCfg().dwIp, 1u);
  mt::TMtSipSvrAddr empty;
  mt::TU32 none;
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetSipSvrCfg_Rsp, {&empty}), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetMTUCfg_Ntf, {&none}), 0u);
  ASSERT_EQ(events().size(), 3u);
  const TMtSipSvrAddr_Api got = Payload<TMtSipSvrAddr_Api>(1);
  EXPECT_EQ(events()[1].event, 1099u);
  EXPECT_EQ(got.bIsEnable, 0);
  EXPECT_EQ(got.dwIp, 0u);
  EXPECT_STREQ(got.achDomain, "");
  EXPECT_STREQ(got.achPxyDomain, "");
  EXPECT_STREQ(got.achIpv6, "");
  EXPECT_EQ(std::memcmp(&got, &share()->m_ptCache->emMt_Cfg_SipSvr, sizeof got), 0);
  EXPECT_EQ(Payload<uint32_t>(2), 0u);
  EXPECT_EQ(share()->GetMTUCfg(), 0u);
}

TEST_F(RmtFrameTest, ANameThatMatchesNoneUpdatesTheItemAndPostsNothing) {
  struct Case {
    std::string name;
    bool matches;
    uint32_t event;
  };
  // Near misses of a name of the row: one character more, one less, another
  // case.
  const std::string sus = ev::Ev_MT_BLL_SetSUSCfg_Ntf;
  std::string lower_first = sus;
  lower_first[0] = 'e';
  std::string mixed_case = sus;
  mixed_case.replace(mixed_case.find("SUS"), 3, "Sus");
  const std::vector<Case> cases = {
      {sus, true, 1076},           {ev::Ev_MT_BLL_GetSusManuCfg_Rsp, true, 1079},
      {sus + "x", false, 0},       {sus.substr(0, sus.size() - 1), false, 0},
      {lower_first, false, 0},     {mixed_case, false, 0},
  };
  uint32_t ip = 100;
  for (const Case& c : cases) {
    ClearEvents();
    mt::TMtSUSAddr r;
    r.set_ip(++ip);
    CMtMsg msg;
    msg.SetMsgId(c.name);
    msg.AddBody(r);
    const uint32_t ret = RmtCacheUpdate(*share(), kRmtCacheRows[kRmtRow_OnSUSCfg], &msg);
    EXPECT_EQ(share()->GetSUSCfg().dwIp, ip) << c.name;
    if (c.matches) {
      EXPECT_EQ(ret, 0u) << c.name;
      ASSERT_EQ(events().size(), 1u) << c.name;
      EXPECT_EQ(events()[0].event, c.event) << c.name;
    } else {
      EXPECT_EQ(ret, 1u) << c.name;
      EXPECT_TRUE(events().empty()) << c.name;
    }
    uint32_t event = 0;
    EXPECT_EQ(RmtEventOf(kRmtCacheRows[kRmtRow_OnSUSCfg], msg, &event), c.matches) << c.name;
  }
  // A row of one name compares none: any name gives its event.
  CMtMsg other;
  other.SetMsgId(ev::Ev_MT_BLL_GetSusManuCfg_Rsp);
  uint32_t event = 0;
  EXPECT_TRUE(RmtEventOf(kRmtCacheRows[kRmtRow_OnXNURt], other, &event));
  EXPECT_EQ(event, 1069u);
}

TEST_F(RmtFrameTest, WithoutAnObserverTheItemStillChanges) {
  NoCallback();
  mt::TU32 v;
  v.set_value(1300);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetMTUCfg_Ntf, {&v}), 1u);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(share()->GetMTUCfg(), 1300u);
  const std::string errors = NoCallbackErrors();
  EXPECT_NE(errors.find("PostMsgToObserver() Post Failed, m_cbNotify Is NULL, SessionID=1, EventID=1061"),
            std::string::npos)
      << errors;
}

TEST_F(RmtFrameTest, AfterExitNothingChanges) {
  mt::TU32 v;
  v.set_value(1500);
  ASSERT_EQ(Feed(ev::Ev_MT_BLL_SetMTUCfg_Ntf, {&v}), 0u);
  ASSERT_EQ(share()->Exit(), 0u);
  EXPECT_TRUE(share()->GetMsgNames().empty());
  ClearEvents();
  v.set_value(900);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_SetMTUCfg_Ntf, {&v}), 0u);
  EXPECT_EQ(Feed(ev::Ev_MT_BLL_GetMTUCfg_Rsp, {&v}), 0u);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(share()->GetMTUCfg(), 1500u);  // the cache keeps its contents
}

TEST_F(RmtFrameTest, AGetterInsideTheObserverReadsTheNewValue) {
  std::vector<uint32_t> seen;
  bool lockFree = false;
  OnEvent([&](const RmtEvent&) {
    // The lock is given back before the post: taking it here must succeed
    // (a getter would otherwise wait for ever).
    lockFree = share()->ObjectLock().try_lock();
    if (!lockFree) return;
    share()->ObjectLock().unlock();
    seen.push_back(share()->GetMTUCfg());
    seen.push_back(share()->GetSipSvrCfg().dwIp);
  });
  // The handler on a task of its own, as the API task runs it.
  std::thread api([this] {
    mt::TU32 v;
    v.set_value(1280);
    (void)Feed(ev::Ev_MT_BLL_SetMTUCfg_Ntf, {&v});
    const mt::TMtSipSvrAddr sip = RmtFrameSip('a', 1);
    (void)Feed(ev::Ev_MT_BLL_SetSipSvrCfg_Ntf, {&sip});
  });
  api.join();
  EXPECT_TRUE(lockFree);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1280, 0, 1280, 1}));
}

TEST_F(RmtFrameTest, AGetterOnAnotherThreadNeverSeesAHalfRecord) {
  const mt::TMtSipSvrAddr a = RmtFrameSip('a', 1);
  const mt::TMtSipSvrAddr b = RmtFrameSip('b', 2);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done.load() || reads.load() < 100) {
      const TMtSipSvrAddr_Api got = share()->GetSipSvrCfg();
      if (!RmtFrameWhole(got)) torn.fetch_add(1);
      reads.fetch_add(1);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    (void)Feed(i % 2 == 0 ? ev::Ev_MT_BLL_SetSipSvrCfg_Ntf : ev::Ev_MT_BLL_GetSipSvrCfg_Rsp, {i % 2 == 0 ? &a : &b});
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GE(reads.load(), 100);
  EXPECT_EQ(events().size(), 2000u);
  EXPECT_EQ(share()->GetSipSvrCfg().dwIp, 2u);
}

TEST_F(RmtFrameTest, TheSessionSubscribesEveryNotificationTheShareHandles) {
  const std::set<std::string> subscribed(std::begin(kRmtFrameSubscribed), std::end(kRmtFrameSubscribed));
  // Notifications the share handles that the session does not subscribe.
  const std::set<std::string> unsubscribed = {ev::Ev_MT_BLL_SetIsSatelliteMTRt_Ntf, ev::Ev_MT_BLL_SetMeetingCtrlRt_Ntf,
                                              ev::Ev_MT_BLL_SetVidDecTypeModeCfg_Ntf};
  size_t notifications = 0;
  for (const std::string& name : share()->GetMsgNames()) {
    const bool rsp = name.compare(name.size() - 4, 4, "_Rsp") == 0;
    if (rsp) {
      // A response comes back to the session that asked, unsubscribed.
      EXPECT_EQ(subscribed.count(name), 0u) << name;
      continue;
    }
    ++notifications;
    EXPECT_EQ(subscribed.count(name), unsubscribed.count(name) ? 0u : 1u) << name;
  }
  EXPECT_EQ(notifications, 217u);
  EXPECT_EQ(share()->GetMsgNames().size(), 449u);
  EXPECT_EQ(kRmtCacheRowCount, 235u);  // the handlers
}

TEST_F(RmtFrameTest, BeforeAnyMessageTheGettersGiveTheStartValues) {
  struct Case {
    const char* item;  // the message whose handler fills the item
    std::function<int64_t(CMtRmtDataShare&)> get;
    int64_t start;
  };
  const std::vector<Case> cases = {
      {ev::Ev_MT_BLL_SetAudVolInCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetAudInVolCfg()); }, 16},
      {ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetAudOutVolCfg(0)); }, 16},
      {ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetAudOutVolCfg(1)); }, 0},
      {ev::Ev_MT_BLL_SetKeepAliveItrvlCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetKeepAliveItrvlCfg()); },
       3000},
      {ev::Ev_MT_BLL_SetSipKeepAliveItrvlCfg_Ntf,
       [](CMtRmtDataShare& s) { return int64_t(s.GetSipKeepAliveIntervalCfg()); }, 3000},
      {ev::Ev_MT_BLL_SetMTUCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetMTUCfg()); }, 1024},
      {ev::Ev_MT_BLL_SetUseHTTPCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetUseHTTPCfg()); }, 1},
      {ev::Ev_MT_BLL_SetCallProtocolCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetCallProtocolCfg()); }, 1},
      {ev::Ev_MT_BLL_SetAudioPrecedenceCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetAudioPrecedenceCfg()); },
       1},
      {ev::Ev_MT_BLL_SetShowInOutConfCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetShowInOutConfCfg()); }, 1},
      {ev::Ev_MT_BLL_SetShowMtTimeCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetShowMtTimeCfg()); }, 1},
      {ev::Ev_MT_BLL_SetShowAssVidInVmpCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetShowAssVidInVmpCfg()); },
       1},
      {ev::Ev_MT_BLL_SetVidDecTypeModeCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetVidDecTypeModeCfg()); }, 1},
      {ev::Ev_MT_BLL_SetShowLostPktCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetShowLostPktCfg()); }, 1},
      {ev::Ev_MT_BLL_HD_SetDispModeCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetHDDispModeCfg()); }, 1},
      {ev::Ev_MT_BLL_HD_SetCallInRingCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetHDCallInRingCfg()); }, 15},
      {ev::Ev_MT_BLL_HD_SetCallOutRingCfg_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetHDCallOutRingCfg()); }, 15},
      {ev::Ev_MT_BLL_HD_SetCallInRingRt_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetHDCallInRingRt()); }, 15},
      {ev::Ev_MT_BLL_HD_SetCallOutRingRt_Ntf, [](CMtRmtDataShare& s) { return int64_t(s.GetHDCallOutRingRt()); }, 15},
      {ev::Ev_MT_BLL_HD_GetMtStreamStatusRt_Rsp, [](CMtRmtDataShare& s) { return int64_t(s.GetHDMtStreamStatusRt()); },
       20},
      {ev::Ev_MT_BLL_SetServerLoginPortCfg_Ntf,
       [](CMtRmtDataShare& s) { return int64_t(s.GetServerLoginPortCfg().dwHttpPort); }, 60080},
      {ev::Ev_MT_BLL_SetServerLoginPortCfg_Ntf,
       [](CMtRmtDataShare& s) { return int64_t(s.GetServerLoginPortCfg().dwHttpsPort); }, 60090},
      {ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf,
       [](CMtRmtDataShare& s) { return int64_t(s.GetTelnetFtpUserInfoCfg().achUsername[0]); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(share()->IsMsgRegistered(c.item)) << c.item;
    EXPECT_EQ(c.get(*share()), c.start) << c.item;
  }
}

namespace {

// Rows of each kind the generic routine serves, over a scratch item (the
// APS list's 2772 bytes).
// The scratch rows take a name of the table; they are handed to the update
// directly, so its own row never sees these messages.
constexpr const char* kRmtFrameScratchName = ev::Ev_MT_BLL_SetSUSCfg_Ntf;
constexpr TRmtName kRmtFrameOneName[] = {{kRmtFrameScratchName, 1200}};
constexpr uint32_t kRmtFrameScratch = offsetof(TMtRmtCache, emMt_Cfg_APSList);

TRmtCacheRow RmtFrameValueRow(const char* record, RmtFt type, uint32_t size) {
  return {"OnScratch", kRmtFrameOneName, 1, record, RmtMode::kValue, nullptr, type, nullptr, 0,
          kRmtFrameScratch, size, true, size, nullptr};
}

}  // namespace

TEST_F(RmtFrameTest, TheValueOfARecordIsStoredInTheItemsWidth) {
  mt::TU32 u32;
  u32.set_value(0x12345678);
  mt::TU32 zero;
  zero.set_value(0);
  mt::TS32 s32;
  s32.set_value(-5);
  mt::TBOOL32 yes;
  yes.set_value(true);
  mt::TString text;
  text.set_value("hello");
  struct Case {
    const char* name;
    const google::protobuf::Message* body;
    const char* record;
    RmtFt type;
    uint32_t size;
    std::vector<uint8_t> want;
  };
  const std::vector<Case> cases = {
      {"u32", &u32, "mt.TU32", RmtFt::kU32, 4, {0x78, 0x56, 0x34, 0x12}},
      {"s32", &s32, "mt.TS32", RmtFt::kS32, 4, {0xFB, 0xFF, 0xFF, 0xFF}},
      {"u16: the low bits", &u32, "mt.TU32", RmtFt::kU16, 2, {0x78, 0x56}},
      {"u8: the low bits", &u32, "mt.TU32", RmtFt::kU8, 1, {0x78}},
      {"b32 of a number", &u32, "mt.TU32", RmtFt::kB32, 4, {1, 0, 0, 0}},
      {"b32 of zero", &zero, "mt.TU32", RmtFt::kB32, 4, {0, 0, 0, 0}},
      {"b32 of a bool", &yes, "mt.TBOOL32", RmtFt::kB32, 4, {1, 0, 0, 0}},
      {"a text cut to its capacity", &text, "mt.TString", RmtFt::kStr, 4, {'h', 'e', 'l', 0}},
      {"a text with room to spare", &text, "mt.TString", RmtFt::kStr, 8, {'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
  };
  uint8_t* scratch = reinterpret_cast<uint8_t*>(share()->m_ptCache) + kRmtFrameScratch;
  for (const Case& c : cases) {
    ClearEvents();
    std::memset(scratch, 0xEE, 16);  // an earlier value, longer than any case
    const TRmtCacheRow row = RmtFrameValueRow(c.record, c.type, c.size);
    CMtMsg msg;
    msg.SetMsgId(kRmtFrameScratchName);
    msg.AddBody(*c.body);
    EXPECT_EQ(RmtCacheUpdate(*share(), row, &msg), 0u) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(scratch, scratch + c.size), c.want) << c.name;
    EXPECT_EQ(scratch[c.size], 0xEE) << c.name;  // nothing past the item
    ASSERT_EQ(events().size(), 1u) << c.name;
    EXPECT_EQ(events()[0].event, 1200u) << c.name;
    EXPECT_EQ(events()[0].p1, c.want) << c.name;
  }
}

TEST_F(RmtFrameTest, APartialCopyWritesItsFieldsAndKeepsTheRest) {
  // ip into the first 32 bits, the domain into the next 129 bytes, the
  // enable flag as BOOL32 at 136; the bytes between stay.
  constexpr TRmtField fields[] = {{"ip", RmtFt::kU32, 0, 4}, {"domain", RmtFt::kStr, 4, 129},
                                  {"is_enable", RmtFt::kB32, 136, 4}, {"port", RmtFt::kU16, 140, 2}};
  const TRmtCacheRow row = {"OnScratch", kRmtFrameOneName, 1, "mt.TMtCSUAddr", RmtMode::kFields, nullptr,
                            RmtFt::kU32, fields, 4, kRmtFrameScratch, 144, true, 144, nullptr};
  uint8_t* scratch = reinterpret_cast<uint8_t*>(share()->m_ptCache) + kRmtFrameScratch;
  std::memset(scratch, 0xEE, 160);
  mt::TMtCSUAddr r;
  r.set_ip(0x0A000001);
  r.set_domain(std::string(200, 'd'));
  r.set_is_enable(true);
  r.set_port(0x12345);
  r.set_password("not copied");
  CMtMsg msg;
  msg.SetMsgId(kRmtFrameScratchName);
  msg.AddBody(r);
  EXPECT_EQ(RmtCacheUpdate(*share(), row, &msg), 0u);
  uint32_t ip = 0;
  std::memcpy(&ip, scratch, 4);
  EXPECT_EQ(ip, 0x0A000001u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(scratch + 4)), std::string(128, 'd'));
  EXPECT_EQ(scratch[133], 0xEE);
  int32_t enable = 0;
  std::memcpy(&enable, scratch + 136, 4);
  EXPECT_EQ(enable, 1);
  EXPECT_EQ(scratch[140], 0x45);
  EXPECT_EQ(scratch[141], 0x23);
  EXPECT_EQ(scratch[142], 0xEE);
  EXPECT_EQ(scratch[144], 0xEE);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].len1, 144u);
}

TEST_F(RmtFrameTest, ARowsLogLineShowsTheRecordWithItsSecretsMasked) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmt_frame_log.log", {{"MDL_MTAPI_BS", "mtapi"}});
  const TRmtCacheRow row = {"OnScratch", kRmtFrameOneName, 1, "mt.TMtSipSvrAddr", RmtMode::kConv,
                            &apierased::Pb2Api_TMtSipSvrAddr, RmtFt::kU32, nullptr, 0,
                            uint32_t(offsetof(TMtRmtCache, emMt_Cfg_SipSvr)), sizeof(TMtSipSvrAddr_Api), true,
                            sizeof(TMtSipSvrAddr_Api), "cfg: %s, 100%%"};
  mt::TMtSipSvrAddr r;
  r.set_domain("sip.example");
  r.set_password("Quor_Secret1");
  CMtMsg msg;
  msg.SetMsgId(kRmtFrameScratchName);
  msg.AddBody(r);
  EXPECT_EQ(RmtCacheUpdate(*share(), row, &msg), 0u);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtRmtDataShare::OnScratch] cfg: "), std::string::npos) << text;
  EXPECT_NE(text.find("sip.example"), std::string::npos) << text;
  EXPECT_NE(text.find(", 100%"), std::string::npos) << text;
  EXPECT_EQ(text.find("Quor_Secret1"), std::string::npos) << text;
  EXPECT_EQ(log.Errors(), "");
  EXPECT_STREQ(share()->GetSipSvrCfg().achPassword, "Quor_Secret1");
}

TEST_F(RmtFrameTest, TheStubAndAHandWrittenRowAreLeftToTheirHandlers) {
  mt::TU32 v;
  v.set_value(3);
  CMtMsg msg;
  msg.SetMsgId(kRmtFrameScratchName);
  msg.AddBody(v);
  for (RmtMode mode : {RmtMode::kStub, RmtMode::kHand}) {
    TRmtCacheRow row = RmtFrameValueRow("mt.TU32", RmtFt::kU32, 4);
    row.mode = mode;
    std::memset(&share()->m_ptCache->emMt_Cfg_APSList, 0xEE, 4);
    EXPECT_EQ(RmtCacheUpdate(*share(), row, &msg), 1u);
    const uint8_t* scratch = reinterpret_cast<const uint8_t*>(&share()->m_ptCache->emMt_Cfg_APSList);
    EXPECT_EQ(std::vector<uint8_t>(scratch, scratch + 4), std::vector<uint8_t>(4, 0xEE));
  }
  EXPECT_TRUE(events().empty());
}
