// Answers of the server that reach the terminal service through the
// transparent-channel and subscription handling: custom messages routed by
// their kind, the answer to a conference change, and the stream information
// asked for the short information's streams.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::Msg;
using rtcsvctest::RtcEnv;

void ConfInfoCusInConference(RtcEnv& env) {
  env.Connect();
  env.Assign(1, 1);
  env.Svc().Clear();
  env.Mp().Clear();
  env.Adp().ClearCalls();
}

template <class T>
void ConfInfoCusUp(RtcEnv& env, const char* name, const T& rec) {
  mt::TStackHandle handle;
  handle.set_call(env.CallHandle());
  mt::TBytes bytes;
  bytes.set_value(std::string(reinterpret_cast<const char*>(&rec), sizeof(T)));
  env.PostToService(Msg(name, {&handle, &bytes}));
}

void ConfInfoCusCustom(RtcEnv& env, const std::string& kind, const std::string& json) {
  auto rec = std::make_unique<TRtcTypeValue>();
  std::memcpy(rec->m_achType, kind.data(), kind.size());
  std::memcpy(rec->m_achValue, json.data(), json.size());
  ConfInfoCusUp(env, ev::Ev_Rtc_Custommsg_Rsp, *rec);
}

// The same texts under either kind: only the handling of the kind takes them.
TEST(ConfInfoCustomTest, CustomMessagesAreRoutedByKind) {
  const std::string mute = R"({"type":"ModConfMutRsp","id":1,"body":{"result":1}})";
  const std::string push =
      R"({"type":"PushSubscribeDate","body":"{\"conf_164\":\"0512345\",\"online_mt_num\":12,\"online_audience_num\":40}"})";
  struct Row {
    const char* what;
    const char* kind;
    const std::string& json;
    bool modifyRsp;    // Ev_Mtpa_ModifyConf_Rsp (transparent channel)
    bool countNotice;  // Ev_Rtc_SetParticipantsCountSubMode_Ntf (subscription)
  };
  const std::vector<Row> rows = {
      {"mute answer on the transparent channel", "Transparent_channel_msg", mute, true, false},
      {"mute answer on the subscription (its body is no JSON text)", "confinfo_subscribe", mute, false, false},
      {"count push on the subscription", "confinfo_subscribe", push, false, true},
      {"count push on the transparent channel", "Transparent_channel_msg", push, true, false},
  };
  RtcEnv env;
  ConfInfoCusInConference(env);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ConfInfoCusCustom(env, row.kind, row.json);
    if (row.modifyRsp) {
      env.Svc().Expect(ev::Ev_Mtpa_ModifyConf_Rsp).With(mtpbtest::U32(7));
    } else {
      env.Svc().ExpectNone(ev::Ev_Mtpa_ModifyConf_Rsp);
    }
    if (row.countNotice) {
      auto got = env.Svc().Expect(ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf);
      ASSERT_TRUE(got.Found());
      const auto* count = got.Msg().GetBody<mt::TConfParticipantsCount>(0);
      ASSERT_NE(count, nullptr);
      EXPECT_EQ(count->dwspeakingcount(), 12u);
      EXPECT_EQ(count->dwaudiencecount(), 40u);
    } else {
      env.Svc().ExpectNone(ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf);
    }
    EXPECT_EQ(env.Svc().Pending(), 0u);
  }
}

TEST(ConfInfoCustomTest, AnswerToAConferenceChange) {
  struct Row {
    int32_t type;
    int32_t result;
    uint32_t reported;
    bool ok;
  };
  constexpr Row kRows[] = {{6, 1, 6, true}, {3, 2, 3, false}, {9, 1, 9, true}, {12, 1, 0, true}, {-1, 1, 0, true}};
  RtcEnv env;
  ConfInfoCusInConference(env);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.type);
    TRtcModifyConfRsp rec{};
    rec.m_nType = row.type;
    rec.m_emResult = row.result;
    ConfInfoCusUp(env, ev::Ev_Rtc_ModifyConf_Rsp, rec);
    env.Svc().Expect(ev::Ev_Mtpa_ModifyConf_Rsp).With(mtpbtest::U32(row.reported)).With(mtpbtest::Bool(row.ok));
  }
}

TEST(ConfInfoCustomTest, UnknownStreamsOfTheShortInformationAreAskedFor) {
  RtcEnv env;
  ConfInfoCusInConference(env);
  TRtcSimpleConfInfo rec{};
  rec.m_tBasic.m_tSpeak = TRtcLabel{1, 7};
  rec.m_nMixMod = 1;
  rec.m_wStreamNum = 2;
  std::strcpy(rec.m_atStreamId[0].m_achStreamId, "vid-7");
  std::strcpy(rec.m_atStreamId[1].m_achStreamId, "aud-7");
  ConfInfoCusUp(env, ev::Ev_Rtc_SimpleConfInfo_Ntf, rec);
  env.Svc().Expect(ev::Ev_Mtpa_SimpleConfInfo_Ntf);
  std::vector<std::string> asked;
  for (const auto& sent : env.Adp().Sends(kConf, 69)) {
    const auto cmd = sent.As<TRtcTermInfoCmdList>();
    for (int i = 0; i < cmd.m_wNum && i < kRtcMaxTermInfoNum; ++i) asked.emplace_back(cmd.m_atCmd[i].m_achStreamId);
  }
  EXPECT_NE(std::find(asked.begin(), asked.end(), "vid-7"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "aud-7"), asked.end());
}

}  // namespace
