// The data share's notification routine over rows of each payload kind:
// which event the observer gets with which bytes, and when nothing is posted.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../mtbaseapi/source/imtdatashare_rows.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {


struct ShareNtfEvent {
  uint32_t event;
  std::vector<uint8_t> p1, p2;
  uint32_t len1, len2;
  uint16_t session;
};
std::vector<ShareNtfEvent> g_shareNtfEvents;

uint32_t ShareNtfObserver(uint32_t event, const void* p1, const void* p2, uint32_t len1, uint32_t len2, uint16_t session) {
  ShareNtfEvent e{event, {}, {}, len1, len2, session};
  if (p1) e.p1.assign(static_cast<const uint8_t*>(p1), static_cast<const uint8_t*>(p1) + len1);
  if (p2) e.p2.assign(static_cast<const uint8_t*>(p2), static_cast<const uint8_t*>(p2) + len2);
  g_shareNtfEvents.push_back(std::move(e));
  return 0;
}

constexpr const char* kShareNtfAny[] = {""};
constexpr ShareField kShareNtfMtuF[] = {{0, ShareFt::kU32, 0, 0, 4, "value"}};
constexpr ShareNtfRow kShareNtfMtu = {ev::Ev_MT_BLL_SetMTUCfg_Ntf, kShareNtfAny, 1, nullptr, nullptr, 4, SharePk::kFields,
                                      kShareNtfMtuF, 1, 1061, nullptr, 0, nullptr, 0};

constexpr const char* kShareNtfVolR[] = {"mt.TU32", "mt.TBOOL32"};
constexpr ShareField kShareNtfVolF[] = {{0, ShareFt::kU32, 0, 0, 4, "value"}, {1, ShareFt::kSoftB32, 0, 4, 4, "value"}};
constexpr ShareNtfRow kShareNtfVol = {ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, kShareNtfVolR, 2, nullptr, nullptr, 8,
                                      SharePk::kTwo, kShareNtfVolF, 2, 1117, nullptr, 0, nullptr, 0};

constexpr const char* kShareNtfAnyTwo[] = {"", ""};
constexpr ShareField kShareNtfAccountF[] = {{0, ShareFt::kB64, 0, 0, 33, "username"}, {1, ShareFt::kB64, 0, 33, 33, "password"}};
constexpr ShareNtfRow kShareNtfAccount = {ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, kShareNtfAnyTwo, 2, nullptr, nullptr,
                                          66, SharePk::kFields, kShareNtfAccountF, 2, 1458, nullptr, 0, nullptr, 0};

constexpr const char* kShareNtfOrderR[] = {"mt.TMTOrder"};
constexpr ShareField kShareNtfOrderF[] = {{0, ShareFt::kU8, 0, 0, 1, "count"}, {0, ShareFt::kBytes, 0, 1, 129, "order"}};
constexpr ShareNtfRow kShareNtfOrder = {ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf, kShareNtfOrderR, 1, nullptr, nullptr, 130,
                                        SharePk::kFields, kShareNtfOrderF, 2, 1547, nullptr, 0, nullptr, 0};

constexpr ShareField kShareNtfMailF[] = {{0, ShareFt::kStr, 0, 0, 51, "value"}};
constexpr ShareNtfRow kShareNtfMail = {ev::Ev_MT_BLL_SetEmailCfg_Ntf, kShareNtfAny, 1, nullptr, nullptr, 51, SharePk::kFields,
                                       kShareNtfMailF, 1, 1346, nullptr, 0, nullptr, 0};

constexpr const char* kShareNtfAnyFour[] = {"", "", "", ""};
constexpr ShareField kShareNtfImgF[] = {{0, ShareFt::kU32, 0, 0, 4, "value"},
                                        {1, ShareFt::kU32, 0, 0, 4, "value"},
                                        {2, ShareFt::kU32, 0, 0, 4, "value"},
                                        {3, ShareFt::kU32, 0, 0, 4, "value"}};
constexpr ShareNtfRow kShareNtfImg = {ev::Ev_MT_BLL_SetVidImgParam_Ntf, kShareNtfAnyFour, 4, nullptr, nullptr, 0,
                                      SharePk::kBuffer, kShareNtfImgF, 4, 1374, nullptr, 0, nullptr, 0};

constexpr const char* kShareNtfAgentR[] = {"mt.TMTAgentInfo"};
constexpr ShareField kShareNtfAgentF[] = {{0, ShareFt::kB32, 0, 0, 4, "is_agent"}, {0, ShareFt::kU8, 0, 4, 1, "agent_id"}};
constexpr ShareNtfRow kShareNtfAgent = {ev::Ev_MT_BLL_RtSetAgentInfo_Ntf, kShareNtfAgentR, 1, nullptr, nullptr, 8,
                                        SharePk::kFields, kShareNtfAgentF, 2, 1558, nullptr, 0, nullptr, 0};

// A record row: the converter writes the struct's first and last bytes.
int ShareNtfMarkConv(const void*, void* dst) {
  auto* p = static_cast<uint8_t*>(dst);
  p[0] = 0xA5;
  p[282515] = 0x5A;
  return 1;
}
constexpr ShareNtfRow kShareNtfBanner = {ev::Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf, nullptr, 1, &ShareNtfMarkConv,
                                         "mt.TMTBannerInfoList", 282516, SharePk::kRecord, nullptr, 0, 1262,
                                         nullptr, 0, nullptr, 0};

constexpr const char* kShareNtfSusR[] = {"mt.TMtSUSAddr"};
int ShareNtfNoConv(const void*, void*) { return 1; }
constexpr ShareNtfRow kShareNtfSus = {ev::Ev_MT_BLL_SetSUSCfg_Ntf, kShareNtfSusR, 1, &ShareNtfNoConv, "mt.TMtSUSAddr", 16,
                                      SharePk::kRecord, nullptr, 0, 1076, ev::Ev_MT_BLL_SetSusManuCfg_Ntf, 1078, nullptr, 0};

class ShareNtfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shareNtfEvents.clear();
    obj_.SetSessionInfo(0, 0x6E0001, 0, 0x830001, nullptr, nullptr, 0);
    obj_.SetNotifyCallback(&ShareNtfObserver);
  }
  template <class... B>
  uint32_t Run(const ShareNtfRow& row, const char* name, const B&... bodies) {
    CMtMsg msg;
    msg.SetMsgId(name);
    (msg.AddBody(bodies), ...);
    return (row.fields && row.fields[0].type == ShareFt::kB64) ? ShareNtfAccount(obj_, row, &msg)
                                                              : ShareNtfPost(obj_, row, &msg);
  }
  IMtObject obj_;
};

uint32_t ShareNtfWord(const std::vector<uint8_t>& p, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, p.data() + at, 4);
  return v;
}

TEST_F(ShareNtfTest, MtuReachesTheObserverAsFourBytes) {
  EXPECT_EQ(Run(kShareNtfMtu, ev::Ev_MT_BLL_SetMTUCfg_Ntf, mtpbtest::U32(1400)), 1u);
  ASSERT_EQ(g_shareNtfEvents.size(), 1u);
  const auto& e = g_shareNtfEvents[0];
  EXPECT_EQ(e.event, 1061u);
  EXPECT_EQ(e.len1, 4u);
  EXPECT_EQ(e.len2, 0u);
  EXPECT_TRUE(e.p2.empty());
  EXPECT_EQ(ShareNtfWord(e.p1, 0), 1400u);
  EXPECT_EQ(e.session, 1);
}

TEST_F(ShareNtfTest, MissingBodyPostsNothing) {
  EXPECT_EQ(Run(kShareNtfMtu, ev::Ev_MT_BLL_SetMTUCfg_Ntf), 0u);
  EXPECT_EQ(ShareNtfPost(obj_, kShareNtfMtu, nullptr), 0u);
  EXPECT_TRUE(g_shareNtfEvents.empty());
}

TEST_F(ShareNtfTest, WithoutObserverAWellFormedNotificationIsStillHandled) {
  obj_.SetNotifyCallback(nullptr);
  EXPECT_EQ(Run(kShareNtfMtu, ev::Ev_MT_BLL_SetMTUCfg_Ntf, mtpbtest::U32(1)), 1u);
}

// The output volume: the setter's two bodies, and the stack's one volume
// whose name tells the soft flag.
TEST_F(ShareNtfTest, OutputVolumeInEveryForm) {
  struct Case {
    const char* what;
    const char* name;
    int bodies;  // 1: volume only; 2: volume and flag; 3: volume and a mistyped second body
    uint32_t handled;
    uint32_t soft;
  } cases[] = {
      {"two bodies", ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, 2, 1, 1},
      {"stack form, normal", ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, 1, 1, 0},
      {"stack form, soft", ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf, 1, 1, 1},
      {"mistyped flag", ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_shareNtfEvents.clear();
    uint32_t r = 0;
    if (c.bodies == 1) r = Run(kShareNtfVol, c.name, mtpbtest::U32(20));
    if (c.bodies == 2) r = Run(kShareNtfVol, c.name, mtpbtest::U32(20), mtpbtest::Bool(true));
    if (c.bodies == 3) r = Run(kShareNtfVol, c.name, mtpbtest::U32(20), mtpbtest::U32(1));
    EXPECT_EQ(r, c.handled);
    if (!c.handled) {
      EXPECT_TRUE(g_shareNtfEvents.empty());
      continue;
    }
    ASSERT_EQ(g_shareNtfEvents.size(), 1u);
    const auto& e = g_shareNtfEvents[0];
    EXPECT_EQ(e.event, 1117u);
    ASSERT_EQ(e.len1, 4u);
    ASSERT_EQ(e.len2, 4u);
    EXPECT_EQ(ShareNtfWord(e.p1, 0), 20u);
    EXPECT_EQ(ShareNtfWord(e.p2, 0), c.soft);
  }
}

std::string ShareNtfField(const std::vector<uint8_t>& p, size_t at) {
  return std::string(reinterpret_cast<const char*>(p.data() + at));
}

TEST_F(ShareNtfTest, AccountFromBase64TextsAndFromTheStacksRecord) {
  mt::TMTFtpTelnetAccountInfo plain;
  plain.set_username("Quor_User");
  plain.set_password("pw");
  struct Case {
    const char* what;
    int form;  // 0: two Base64 texts; 1: one account record
    std::string user64, pwd64;
    std::string user, pwd;
  } cases[] = {
      {"base64", 0, "YWRtaW4=", "czNjcmV0IQ==", "admin", "s3cret!"},
      {"text after = ignored", 0, "YWRtaW4=AAAA", "czNjcmV0IQ==QUJD", "admin", "s3cret!"},
      // 40 characters "abcdefghijklmnopqrstuvwxyz0123456789ABCD"
      {"long name cut to 32", 0, "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXowMTIzNDU2Nzg5QUJDRA==", "", "abcdefghijklmnopqrstuvwxyz012345", ""},
      {"stack record", 1, "", "", "Quor_User", "pw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_shareNtfEvents.clear();
    const uint32_t r = c.form == 0 ? Run(kShareNtfAccount, ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, mtpbtest::Str(c.user64), mtpbtest::Str(c.pwd64))
                                   : Run(kShareNtfAccount, ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, plain);
    EXPECT_EQ(r, 1u);
    ASSERT_EQ(g_shareNtfEvents.size(), 1u);
    const auto& e = g_shareNtfEvents[0];
    EXPECT_EQ(e.event, 1458u);
    ASSERT_EQ(e.len1, 66u);
    EXPECT_EQ(ShareNtfField(e.p1, 0), c.user);
    EXPECT_EQ(ShareNtfField(e.p1, 33), c.pwd);
    EXPECT_EQ(e.p1[32], 0);
    EXPECT_EQ(e.p1[65], 0);
  }
  g_shareNtfEvents.clear();
  EXPECT_EQ(Run(kShareNtfAccount, ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Ntf, mtpbtest::Str("YWRtaW4=")), 0u);
  EXPECT_TRUE(g_shareNtfEvents.empty());
}

TEST_F(ShareNtfTest, OrderCountIsCutToThePlaceAndToTheData) {
  struct Case {
    int count;
    size_t have;
    uint8_t sent;
  } cases[] = {{5, 3, 3}, {200, 150, 129}, {129, 129, 129}, {2, 10, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    g_shareNtfEvents.clear();
    mt::TMTOrder order;
    order.set_count(c.count);
    std::string data(c.have, '\0');
    for (size_t i = 0; i < c.have; ++i) data[i] = char(i + 1);
    order.set_order(data);
    EXPECT_EQ(Run(kShareNtfOrder, ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf, order), 1u);
    ASSERT_EQ(g_shareNtfEvents.size(), 1u);
    const auto& p = g_shareNtfEvents[0].p1;
    ASSERT_EQ(p.size(), 130u);
    EXPECT_EQ(p[0], c.sent);
    for (size_t i = 0; i < 129; ++i) EXPECT_EQ(p[1 + i], i < c.sent ? uint8_t(i + 1) : 0) << i;
  }
  g_shareNtfEvents.clear();
  EXPECT_EQ(Run(kShareNtfOrder, ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Ntf, mtpbtest::U32(1)), 0u);  // typed body
  EXPECT_TRUE(g_shareNtfEvents.empty());
}

TEST_F(ShareNtfTest, EmailIsCutToFiftyCharacters) {
  const std::string sixty(60, 'm');
  EXPECT_EQ(Run(kShareNtfMail, ev::Ev_MT_BLL_SetEmailCfg_Ntf, mtpbtest::Str(sixty)), 1u);
  ASSERT_EQ(g_shareNtfEvents.size(), 1u);
  EXPECT_EQ(g_shareNtfEvents[0].event, 1346u);
  EXPECT_EQ(g_shareNtfEvents[0].len1, 51u);
  EXPECT_EQ(ShareNtfField(g_shareNtfEvents[0].p1, 0), std::string(50, 'm'));
}

TEST_F(ShareNtfTest, ImageParametersTravelInTheObserverBuffer) {
  EXPECT_EQ(Run(kShareNtfImg, ev::Ev_MT_BLL_SetVidImgParam_Ntf, mtpbtest::U32(1), mtpbtest::U32(2), mtpbtest::U32(3)), 0u);
  EXPECT_TRUE(g_shareNtfEvents.empty());
  mt::TS32 neg;
  neg.set_value(-4);
  EXPECT_EQ(Run(kShareNtfImg, ev::Ev_MT_BLL_SetVidImgParam_Ntf, mtpbtest::U32(1), mtpbtest::U32(2), mtpbtest::U32(3), neg), 0u);
  ASSERT_EQ(g_shareNtfEvents.size(), 1u);
  const auto& e = g_shareNtfEvents[0];
  EXPECT_EQ(e.event, 1374u);
  ASSERT_EQ(e.len1, 16u);
  EXPECT_EQ(ShareNtfWord(e.p1, 0), 1u);
  EXPECT_EQ(ShareNtfWord(e.p1, 12), uint32_t(-4));
}

TEST_F(ShareNtfTest, AgentIdArrivesAsItsLowByte) {
  mt::TMTAgentInfo agent;
  agent.set_is_agent(true);
  agent.set_agent_id(0x1FF);
  EXPECT_EQ(Run(kShareNtfAgent, ev::Ev_MT_BLL_RtSetAgentInfo_Ntf, agent), 1u);
  ASSERT_EQ(g_shareNtfEvents.size(), 1u);
  const auto& p = g_shareNtfEvents[0].p1;
  ASSERT_EQ(p.size(), 8u);
  EXPECT_EQ(ShareNtfWord(p, 0), 1u);
  EXPECT_EQ(p[4], 0xFF);
  EXPECT_EQ(p[5] | p[6] | p[7], 0);
}

TEST_F(ShareNtfTest, LargeRecordsAreBuiltWhole) {
  mt::TMTBannerInfoList banners;
  EXPECT_EQ(Run(kShareNtfBanner, ev::Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf, banners), 1u);
  ASSERT_EQ(g_shareNtfEvents.size(), 1u);
  ASSERT_EQ(g_shareNtfEvents[0].len1, 282516u);
  EXPECT_EQ(g_shareNtfEvents[0].p1.front(), 0xA5);
  EXPECT_EQ(g_shareNtfEvents[0].p1.back(), 0x5A);
  // A converter reads only its own record.
  g_shareNtfEvents.clear();
  EXPECT_EQ(Run(kShareNtfBanner, ev::Ev_MT_BLL_HD_SetMtcBannerInfoCfg_Ntf, mtpbtest::U32(1)), 0u);
  EXPECT_TRUE(g_shareNtfEvents.empty());
}

TEST_F(ShareNtfTest, SharedHandlerPostsTheEventOfItsName) {
  mt::TMtSUSAddr sus;
  struct Case {
    const char* name;
    size_t posts;
    uint32_t event;
  } cases[] = {{ev::Ev_MT_BLL_SetSUSCfg_Ntf, 1, 1076}, {ev::Ev_MT_BLL_SetSusManuCfg_Ntf, 1, 1078}, {ev::Ev_MT_BLL_Other_Ntf, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_shareNtfEvents.clear();
    EXPECT_EQ(Run(kShareNtfSus, c.name, sus), 1u);
    ASSERT_EQ(g_shareNtfEvents.size(), c.posts);
    if (c.posts) {
      EXPECT_EQ(g_shareNtfEvents[0].event, c.event);
    }
  }
}

}  // namespace
