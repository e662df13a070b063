// The data share's setter routine over rows of each shape: what reaches the
// bus (command and bodies, seen by a fake peer that the session part posts
// to) and what never does.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "../mtbaseapi/source/imtdatashare_rows.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {


constexpr const char* kShareSetU32[] = {"mt.TU32"};
constexpr ShareField kShareSetMtuF[] = {{0, ShareFt::kU32, 0, 0, 4, "value"}};
constexpr ShareSetRow kShareSetMtu = {"SetMTUCfgCmd", ev::Ev_MT_BLL_SetMTUCfg_Cmd, kShareSetU32, 1, nullptr,
                                      kShareSetMtuF, 1, 0, nullptr, 0};

constexpr const char* kShareSetVolR[] = {"mt.TU32", "mt.TBOOL32"};
constexpr ShareField kShareSetVolF[] = {{0, ShareFt::kU32, 0, 0, 4, "value"}, {1, ShareFt::kB32, 1, 0, 4, "value"}};
constexpr ShareLogArg kShareSetVolA[] = {{ShareLa::kField, 0, "value", 0, 0}, {ShareLa::kField, 1, "value", 0, 0}};
constexpr ShareLogLine kShareSetVolL[] = {
    {ShareLw::kBefore, "MDL_MTAPI_BS", "[SetAudVolOutCfgCmd]dwVolOut=%d,bSoft=%d", kShareSetVolA, 2}};
constexpr ShareSetRow kShareSetVol = {"SetAudVolOutCfgCmd", ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd, kShareSetVolR, 2,
                                      nullptr, kShareSetVolF, 2, 0, kShareSetVolL, 1};

constexpr const char* kShareSetAccountR[] = {"mt.TBytes", "mt.TBytes"};
constexpr ShareField kShareSetAccountF[] = {{0, ShareFt::kB64, 0, 0, 33, "value"}, {1, ShareFt::kB64, 0, 33, 33, "value"}};
constexpr ShareSetRow kShareSetAccount = {"SetTelnetFtpUserInfoCfgCmd", ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd,
                                          kShareSetAccountR, 2, nullptr, kShareSetAccountF, 2, 0, nullptr, 0};

constexpr const char* kShareSetOrderR[] = {"mt.TMTOrder"};
constexpr ShareField kShareSetOrderF[] = {{0, ShareFt::kU8, 0, 0, 1, "count"}, {0, ShareFt::kBytes, 0, 1, 129, "order"}};
constexpr ShareSetRow kShareSetOrder = {"SetDRUXCtrlOsdFuncCfgCmd", ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Cmd,
                                        kShareSetOrderR, 1, nullptr, kShareSetOrderF, 2, 0, nullptr, 0};

constexpr const char* kShareSetProtoR[] = {"mt.TMTCallerProtocol"};
constexpr ShareField kShareSetProtoF[] = {{0, ShareFt::kU32, 0, 0, 4, "protocol"}};
constexpr ShareSetRow kShareSetProto = {"SetCallProtocolCfgCmd", ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, kShareSetProtoR,
                                        1, nullptr, kShareSetProtoF, 1, 1, nullptr, 0};

constexpr const char* kShareSetEmailR[] = {"mt.TString"};
constexpr ShareField kShareSetEmailF[] = {{0, ShareFt::kCStr, 0, 0, 0, "value"}};
constexpr ShareSetRow kShareSetEmail = {"SetEmailCfgCmd", ev::Ev_MT_BLL_SetEmailCfg_Cmd, kShareSetEmailR, 1, nullptr,
                                        kShareSetEmailF, 1, 0, nullptr, 0};

constexpr ShareSetRow kShareSetNoBody = {"OperaterSerialCmd", ev::Ev_MT_BLL_OperaterSerial_Cmd, nullptr, 0, nullptr,
                                         nullptr, 0, 0, nullptr, 0};

// The priority list: 20 entries of format and resolution, then the count.
struct ShareSetPrior {
  uint32_t entries[20][2];
  uint8_t count;
};
int ShareSetPriorConv(const void* src, void* dst) {
  const auto* in = static_cast<const ShareSetPrior*>(src);
  auto* out = static_cast<mt::TMTMainVideoPriorCfg*>(static_cast<google::protobuf::Message*>(dst));
  if (in->count > 20) return 0;
  for (uint8_t i = 0; i < in->count; ++i) {
    auto* e = out->add_video_prior_param();
    e->set_video_format(mt::EmVidFormat(in->entries[i][0]));
    e->set_video_res(mt::EmMtResolution(in->entries[i][1]));
  }
  return 1;
}
constexpr const char* kShareSetPriorR[] = {"mt.TMTMainVideoPriorCfg"};
constexpr ShareField kShareSetPriorF[] = {{0, ShareFt::kListCheck, 0, 160, 20, nullptr},
                                          {0, ShareFt::kConv, 0, 0, 0, nullptr}};
constexpr ShareSetRow kShareSetPriorRow = {"SetPriVidPriorCfgCmd", ev::Ev_MT_BLL_SetPriVidPriorCfg_Cmd, kShareSetPriorR, 1,
                                           &ShareSetPriorConv, kShareSetPriorF, 2, 1, nullptr, 0};

class ShareSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = bus_.Fake("shareset");
    obj_.SetSessionInfo(0, 0x6E0001, 0, peer_.InsId(), nullptr, nullptr, 0);
  }
  uint32_t Post(const ShareSetRow& row, std::initializer_list<const void*> args) {
    return ShareSetPost(obj_, row, std::data(args));
  }
  mtbustest::BusHarness bus_;
  mtbustest::FakePeer peer_;
  IMtObject obj_;
};

TEST_F(ShareSetTest, MtuPostsOneU32) {
  const uint32_t mtu = 1400;
  EXPECT_EQ(Post(kShareSetMtu, {&mtu}), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd).WithBodyCount(1).With(mtpbtest::U32(1400));
  peer_.ExpectNothingElse();
}

// One field row ("value" from a 32-bit argument) over records of four types:
// what the setter remembers of a field belongs to the record type it was
// found in, including that a type has no such field.
TEST_F(ShareSetTest, TheSameFieldRowFillsEachRecordTypeItIsGiven) {
  static constexpr const char* kU64[] = {"mt.TU64"};
  static constexpr const char* kBool[] = {"mt.TBOOL32"};
  static constexpr const char* kOrder[] = {"mt.TMTOrder"};  // no field "value"
  static constexpr ShareSetRow kRows[] = {
      kShareSetMtu,
      {"SetMTUCfgCmd", ev::Ev_MT_BLL_SetMTUCfg_Cmd, kBool, 1, nullptr, kShareSetMtuF, 1, 0, nullptr, 0},
      {"SetMTUCfgCmd", ev::Ev_MT_BLL_SetMTUCfg_Cmd, kU64, 1, nullptr, kShareSetMtuF, 1, 0, nullptr, 0},
      {"SetMTUCfgCmd", ev::Ev_MT_BLL_SetMTUCfg_Cmd, kOrder, 1, nullptr, kShareSetMtuF, 1, 0, nullptr, 0},
  };
  const uint32_t value = 1400;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (const ShareSetRow& row : kRows) EXPECT_EQ(Post(row, {&value}), 0u);
    peer_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd).WithBodyCount(1).With(mtpbtest::U32(1400));
    peer_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd).WithBodyCount(1).With(mtpbtest::Bool(true));
    peer_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd).WithBodyCount(1).With(mtpbtest::U64(1400));
    peer_.Expect(ev::Ev_MT_BLL_SetMTUCfg_Cmd).WithBodyCount(1).With(mt::TMTOrder());
  }
  peer_.ExpectNothingElse();
}

TEST_F(ShareSetTest, WithoutSessionInformationNothingIsPosted) {
  IMtObject fresh;
  const uint32_t mtu = 1400;
  EXPECT_EQ(ShareSetPost(fresh, kShareSetMtu, std::data({static_cast<const void*>(&mtu)})), 1u);
  peer_.ExpectNone(ev::Ev_MT_BLL_SetMTUCfg_Cmd);
}

TEST_F(ShareSetTest, OutputVolumePostsVolumeThenSoftFlag) {
  const uint32_t volume = 25;
  const BOOL32 soft = 2;  // any non-zero value is true
  EXPECT_EQ(Post(kShareSetVol, {&volume, &soft}), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetAudVolOutCfg_Cmd).WithBodyCount(2).With(mtpbtest::U32(25)).With(mtpbtest::Bool(true));
}

TEST_F(ShareSetTest, AccountPostsBase64OfNameThenPassword) {
  struct {
    char user[33];
    char pwd[33];
  } account{};
  std::strcpy(account.user, "admin");
  std::strcpy(account.pwd, "s3cret!");
  EXPECT_EQ(Post(kShareSetAccount, {&account}), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd)
      .WithBodyCount(2)
      .With(mtpbtest::Bytes("YWRtaW4="))
      .With(mtpbtest::Bytes("czNjcmV0IQ=="));
}

TEST_F(ShareSetTest, AccountWithEmptyPasswordPostsAnEmptySecondBody) {
  struct {
    char user[33];
    char pwd[33];
  } account{};
  std::strcpy(account.user, "a");
  EXPECT_EQ(Post(kShareSetAccount, {&account}), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd).WithBodyCount(2).With(mtpbtest::Bytes("YQ==")).With(mtpbtest::Bytes(""));
}

TEST_F(ShareSetTest, OrderCountIsClippedToTheArray) {
  struct {
    uint8_t count;
    uint8_t order[129];
  } arg{};
  for (int i = 0; i < 129; ++i) arg.order[i] = uint8_t(i + 1);
  struct Case {
    uint8_t count;
    int sent;
  } cases[] = {{3, 3}, {129, 129}, {200, 129}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.count));
    arg.count = c.count;
    EXPECT_EQ(Post(kShareSetOrder, {&arg}), 0u);
    mt::TMTOrder want;
    want.set_count(c.sent);
    want.set_order(std::string(reinterpret_cast<const char*>(arg.order), size_t(c.sent)));
    peer_.Expect(ev::Ev_MT_BLL_SetOVRACtrlOsdFuncCfg_Cmd).With(want);
  }
}

TEST_F(ShareSetTest, EnumerationValuesOutsideTheEnumerationPostNothing) {
  const uint32_t sip = 2, bad = 99;
  EXPECT_EQ(Post(kShareSetProto, {&bad}), 1u);
  peer_.ExpectNone(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd);
  EXPECT_EQ(Post(kShareSetProto, {&sip}), 0u);
  mt::TMTCallerProtocol want;
  want.set_protocol(mt::emsip);
  peer_.Expect(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd).With(want);
}

TEST_F(ShareSetTest, EmptyPriorityListPostsNothing) {
  ShareSetPrior prior{};
  static_assert(offsetof(ShareSetPrior, count) == 160);
  EXPECT_EQ(Post(kShareSetPriorRow, {&prior}), 1u);
  peer_.ExpectNone(ev::Ev_MT_BLL_SetPriVidPriorCfg_Cmd);
  // Over 20 entries: the converter fills nothing, an empty list is sent.
  prior.count = 21;
  EXPECT_EQ(Post(kShareSetPriorRow, {&prior}), 0u);
  peer_.Expect(ev::Ev_MT_BLL_SetPriVidPriorCfg_Cmd).With(mt::TMTMainVideoPriorCfg());
  prior.count = 1;
  prior.entries[0][0] = 1;
  prior.entries[0][1] = 2;
  EXPECT_EQ(Post(kShareSetPriorRow, {&prior}), 0u);
  mt::TMTMainVideoPriorCfg one;
  auto* e = one.add_video_prior_param();
  e->set_video_format(mt::EmVidFormat(1));
  e->set_video_res(mt::EmMtResolution(2));
  peer_.Expect(ev::Ev_MT_BLL_SetPriVidPriorCfg_Cmd).With(one);
}

TEST_F(ShareSetTest, TextAndBodilessCommands) {
  EXPECT_EQ(Post(kShareSetEmail, {"a@b.example"}), 0u);
  mt::TString mail;
  mail.set_value("a@b.example");
  peer_.Expect(ev::Ev_MT_BLL_SetEmailCfg_Cmd).With(mail);
  EXPECT_EQ(ShareSetPost(obj_, kShareSetNoBody, nullptr), 0u);
  peer_.Expect(ev::Ev_MT_BLL_OperaterSerial_Cmd).WithBodyCount(0);
}

}  // namespace
