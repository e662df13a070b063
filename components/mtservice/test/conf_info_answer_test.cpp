// The conference information from the MC: the full answer (completed from
// the kept information on an RTC call, kept, stored in emMt_Rt_TConfinfo,
// with the digest flag of a SIP MC and the composition flag) and the simple
// notice (chairman, speaker and modes patched in); a new chairman's effects
// decided against the information kept before it; the wait for an
// apply-speak answer ended when the local terminal speaks.

#include <algorithm>
#include <iterator>
#include <string>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include "conf_ctrl_fixture.h"
#include "zur/timer.h"

namespace {

using confctrltest::ConfCtrlFixture;
using confctrltest::Id;
using google::protobuf::util::MessageDifferencer;
using svctest::FromText;

// The fourteen fields an RTC server leaves to the terminal, as kept, as
// received, and as an empty kept record yields them.
constexpr char kConfInfoKept14[] =
    "sec_bitrate: 384 main_video_res: emMt4CIF ass_video_res: emMtCIF talk_hold_time: 7 "
    "chairman { mcu_id: 192 ter_id: 3 } speaker { mcu_id: 192 ter_id: 4 } "
    "vmp_param { vmp_mode: emMt_VMP_MODE_AUTO } bsat_dcast_mode: true is_occupy_vpu: true is_port_mode: true "
    "is_enc_pwd: true is_watermark: true is_banmtcancelmute: true audience_num: 12 ";
constexpr char kConfInfoReceived14[] =
    "sec_bitrate: 1024 main_video_res: emMtQCIF ass_video_res: emMtSQCIF talk_hold_time: 3 "
    "chairman { mcu_id: 192 ter_id: 6 } speaker { mcu_id: 192 ter_id: 7 } "
    "vmp_param { vmp_mode: emMt_VMP_MODE_CTRL vmp_style: emMt_VMP_STYLE_DYNAMIC } bsat_dcast_mode: false "
    "is_occupy_vpu: false is_port_mode: false is_enc_pwd: true is_watermark: false is_banmtcancelmute: false "
    "audience_num: 99 ";
constexpr char kConfInfoZero14[] =
    "sec_bitrate: 0 main_video_res: emMtResAuto ass_video_res: emMtResAuto talk_hold_time: 0 chairman {} "
    "speaker {} vmp_param {} bsat_dcast_mode: false is_occupy_vpu: false is_port_mode: false is_enc_pwd: false "
    "is_watermark: false is_banmtcancelmute: false audience_num: 0 ";
// The rest of a received record, which every protocol keeps as it came.
constexpr char kConfInfoReceivedRest[] =
    "start_time { year: 2026 month: 12 day: 19 hour: 9 } duration: 60 bitrate: 2048 conf_pwd: \"Recv-Secret-3\" "
    "conf_name: \"received\" conf_e164: \"0001\" mix_param { discuss_mode: emMcuWholeMix } open_mode: emMt_Hide "
    "dual_mode: MT_DUAL_MODE_SPEAKER is_all_init_dumb: true is_conf_no_disturb: true is_force_broadcast: true "
    "record_mode: 2 conf_type: emRestMeetingType_Mix is_enable_audience: true";

void ConfInfoAnswerPeers(ConfCtrlFixture& f) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf});
}

// The record the desktop side got in the next information notice.
mt::TMtConfInfo ConfInfoNotified(ConfCtrlFixture& f) {
  auto got = f.Ui().Expect(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf);
  got.WithBodyCount(1);
  const auto* info = got.Found() ? got.Msg().GetBody<mt::TMtConfInfo>(0) : nullptr;
  return info != nullptr ? *info : mt::TMtConfInfo();
}

struct ConfInfoAnswerRow {
  const char* name;
  uint32_t protocol;
  const char* kept;      // the kept record's text
  const char* shown14;   // the fourteen fields the desktop side gets
  uint32_t encPwd;       // m_bEncPwd after
  uint32_t confVmp;      // m_bConfVmp after
};

// On an RTC call the fourteen fields come from the kept information (an
// empty one gives them as present zeros); other calls take the record as
// received. The result is shown, kept and stored; the digest flag follows a
// SIP MC's is_enc_pwd, the composition flag the vmp mode.
TEST(ConfInfoAnswer, RtcFillsTheFourteenKeptFields) {
  const std::string kept = std::string(kConfInfoKept14) + "conf_name: \"kept\" duration: 30 conf_pwd: \"Kept-7\"";
  const ConfInfoAnswerRow rows[] = {
      {"rtc, kept", mt::emrtc, kept.c_str(), kConfInfoKept14, 0, 1},
      {"rtc, nothing kept", mt::emrtc, "", kConfInfoZero14, 0, 0},
      {"sip", mt::emsip, kept.c_str(), kConfInfoReceived14, 1, 1},
      {"h323", mt::em323, kept.c_str(), kConfInfoReceived14, 0, 1},
  };
  for (const ConfInfoAnswerRow& row : rows) {
    SCOPED_TRACE(row.name);
    ConfCtrlFixture f;
    ConfInfoAnswerPeers(f);
    f.InConference(row.protocol);
    f.Label(192, 2);
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    ctrl.m_tConfInfo = FromText<mt::TMtConfInfo>(row.kept);
    const auto received =
        FromText<mt::TMtConfInfo>(std::string(kConfInfoReceived14) + kConfInfoReceivedRest);
    const auto expected = FromText<mt::TMtConfInfo>(std::string(row.shown14) + kConfInfoReceivedRest);

    svctest::ServiceLogCapture errors(::testing::TempDir() + "conf_info_answer.log", log4cplus::ERROR_LOG_LEVEL);
    f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, received);
    f.Bus().RunUntilIdle();
    errors.Stop();
    EXPECT_EQ(errors.Text(), "");
    const mt::TMtConfInfo shown = ConfInfoNotified(f);
    EXPECT_TRUE(MessageDifferencer::Equals(shown, expected)) << mtbustest::DescribeWhole(shown);
    EXPECT_TRUE(MessageDifferencer::Equals(ctrl.m_tConfInfo, expected));
    EXPECT_TRUE(MessageDifferencer::Equals(svctest::ReadKey<mt::TMtConfInfo>("emMt_Rt_TConfinfo"), expected));
    EXPECT_EQ(ctrl.m_bEncPwd, row.encPwd);
    EXPECT_EQ(ctrl.m_bConfVmp, row.confVmp);
    f.ExpectNothingElse();
  }
}

// A full answer without composition clears the composition flag; a SIP
// answer without is_enc_pwd clears the digest flag.
TEST(ConfInfoAnswer, LaterAnswerClearsTheFlags) {
  ConfCtrlFixture f;
  ConfInfoAnswerPeers(f);
  f.InConference(mt::emsip);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp,
              FromText<mt::TMtConfInfo>("is_enc_pwd: true vmp_param { vmp_mode: emMt_VMP_MODE_NORMAL }"));
  f.ClearAll();
  EXPECT_EQ(ctrl.m_bEncPwd, 1u);
  EXPECT_EQ(ctrl.m_bConfVmp, 1u);
  f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, FromText<mt::TMtConfInfo>("conf_name: \"plain\""));
  f.ClearAll();
  EXPECT_EQ(ctrl.m_bEncPwd, 0u);
  EXPECT_EQ(ctrl.m_bConfVmp, 0u);
}

// The simple notice goes on as it came; its chairman, speaker, vmp mode and
// discussion mode are patched into the kept information (the speaker's
// stream and the composition flag are not), which is stored again.
TEST(ConfInfoAnswer, SimpleInformationPatchesTheKeptOne) {
  ConfCtrlFixture f;
  ConfInfoAnswerPeers(f);
  f.InConference(mt::emrtc);
  f.Label(192, 2);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  ctrl.m_tConfInfo = FromText<mt::TMtConfInfo>(
      "conf_name: \"weekly\" chairman { mcu_id: 192 ter_id: 2 } "
      "vmp_param { vmp_mode: emMt_VMP_MODE_NONE vmp_style: emMt_VMP_STYLE_DYNAMIC } "
      "mix_param { discuss_mode: emMcuNoMix mix_item { mt_id { mcu_id: 192 ter_id: 9 } } }");
  const auto simple = FromText<mt::TMtSimpConfInfo>(
      "speaker { mcu_id: 192 ter_id: 4 } chairman { mcu_id: 192 ter_id: 3 } discuss_mode: emMcuWholeMix "
      "vmp_mode: emMt_VMP_MODE_AUTO speak_streamid: \"stream-4\"");
  f.Pa().Send(ev::Ev_Mtpa_SimpleConfInfo_Ntf, simple);
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf).With(simple).WithBodyCount(1);
  f.ExpectNothingElse();
  const auto expected = FromText<mt::TMtConfInfo>(
      "conf_name: \"weekly\" chairman { mcu_id: 192 ter_id: 3 } speaker { mcu_id: 192 ter_id: 4 } "
      "vmp_param { vmp_mode: emMt_VMP_MODE_AUTO vmp_style: emMt_VMP_STYLE_DYNAMIC } "
      "mix_param { discuss_mode: emMcuWholeMix mix_item { mt_id { mcu_id: 192 ter_id: 9 } } }");
  EXPECT_TRUE(MessageDifferencer::Equals(ctrl.m_tConfInfo, expected)) << mtbustest::DescribeWhole(ctrl.m_tConfInfo);
  EXPECT_TRUE(MessageDifferencer::Equals(svctest::ReadKey<mt::TMtConfInfo>("emMt_Rt_TConfinfo"), expected));
  EXPECT_EQ(ctrl.m_bConfVmp, 0u);
}

enum class ConfInfoTurn { kNone, kGained, kLostStop, kLostNoStop };

struct ConfInfoChairRow {
  const char* name;
  bool simple;       // the simple notice, else the full answer
  const char* kept;  // the kept chairman's text ("" for none)
  mt::EmAction poll;
  mt::TMtId next;
  ConfInfoTurn turn;
};

// A new chairman is compared with the one kept before the information is
// replaced: the local terminal gaining the chair asks every status, losing
// it stops a running or paused poll. The decision stands in the log before
// the new information is stored. On an RTC call the full answer's chairman
// is the kept one, so only the simple notice changes the chair.
TEST(ConfInfoAnswer, ChairChangeIsDecidedBeforeTheInformationIsKept) {
  const mt::TMtId local = Id(192, 2);
  const ConfInfoChairRow sipRows[] = {
      {"gained", false, "mcu_id: 192 ter_id: 5", mt::emActionBegin, local, ConfInfoTurn::kGained},
      {"gained from none", false, "", mt::emActionBegin, local, ConfInfoTurn::kGained},
      {"gained, simple", true, "mcu_id: 192 ter_id: 5", mt::emActionBegin, local, ConfInfoTurn::kGained},
      {"kept", false, "mcu_id: 192 ter_id: 2", mt::emStart, local, ConfInfoTurn::kNone},
      {"others", false, "mcu_id: 192 ter_id: 5", mt::emStart, Id(192, 6), ConfInfoTurn::kNone},
      {"lost while polling", false, "mcu_id: 192 ter_id: 2", mt::emStart, Id(192, 5), ConfInfoTurn::kLostStop},
      {"lost while paused", true, "mcu_id: 192 ter_id: 2", mt::emPause, Id(192, 5), ConfInfoTurn::kLostStop},
      {"lost after a resume", false, "mcu_id: 192 ter_id: 2", mt::emResume, Id(192, 5), ConfInfoTurn::kLostStop},
      {"lost, never polled", false, "mcu_id: 192 ter_id: 2", mt::emActionBegin, Id(192, 5),
       ConfInfoTurn::kLostNoStop},
      {"lost, poll stopped", true, "mcu_id: 192 ter_id: 2", mt::emStop, Id(192, 5), ConfInfoTurn::kLostNoStop},
  };
  const ConfInfoChairRow rtcRows[] = {
      {"rtc answer keeps the chair", false, "mcu_id: 192 ter_id: 5", mt::emActionBegin, local, ConfInfoTurn::kNone},
      {"rtc answer keeps the chairman", false, "mcu_id: 192 ter_id: 2", mt::emStart, Id(192, 5),
       ConfInfoTurn::kNone},
      {"rtc simple gains", true, "mcu_id: 192 ter_id: 5", mt::emActionBegin, local, ConfInfoTurn::kGained},
      {"rtc simple loses", true, "mcu_id: 192 ter_id: 2", mt::emPause, Id(192, 5), ConfInfoTurn::kLostStop},
  };
  struct Table {
    uint32_t protocol;
    const ConfInfoChairRow* rows;
    size_t size;
  };
  for (const Table& table : {Table{mt::emsip, sipRows, std::size(sipRows)}, Table{mt::emrtc, rtcRows, std::size(rtcRows)}}) {
    ConfCtrlFixture f;
    ConfInfoAnswerPeers(f);
    f.InConference(table.protocol);
    f.Label(192, 2);
    CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
    svctest::ServiceLogCapture log(::testing::TempDir() + "conf_info_answer.log", log4cplus::INFO_LOG_LEVEL);
    for (size_t i = 0; i < table.size; ++i) {
      const ConfInfoChairRow& row = table.rows[i];
      SCOPED_TRACE(row.name);
      ctrl.m_tConfInfo.Clear();
      if (*row.kept != '\0') *ctrl.m_tConfInfo.mutable_chairman() = FromText<mt::TMtId>(row.kept);
      ctrl.m_tPollInfo.set_action(row.poll);
      const size_t from = log.Text().size();
      if (row.simple) {
        mt::TMtSimpConfInfo simple;
        *simple.mutable_chairman() = row.next;
        f.Pa().Send(ev::Ev_Mtpa_SimpleConfInfo_Ntf, simple);
      } else {
        mt::TMtConfInfo info;
        *info.mutable_chairman() = row.next;
        f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, info);
      }
      f.ClearAll();
      const std::string text = log.Text().substr(from);
      const size_t gained = text.find("[CMtConfCtrl::OnConfChairman] chair gained");
      const size_t lost = text.find("[CMtConfCtrl::OnConfChairman] chair lost");
      switch (row.turn) {
        case ConfInfoTurn::kNone:
          EXPECT_EQ(gained, std::string::npos) << text;
          EXPECT_EQ(lost, std::string::npos) << text;
          break;
        case ConfInfoTurn::kGained:
          EXPECT_NE(gained, std::string::npos) << text;
          EXPECT_EQ(lost, std::string::npos) << text;
          break;
        case ConfInfoTurn::kLostStop:
        case ConfInfoTurn::kLostNoStop:
          EXPECT_EQ(gained, std::string::npos) << text;
          ASSERT_NE(lost, std::string::npos) << text;
          EXPECT_NE(text.find(row.turn == ConfInfoTurn::kLostStop ? "stop=1" : "stop=0", lost), std::string::npos)
              << text;
          break;
      }
      if (!row.simple && row.turn != ConfInfoTurn::kNone) {
        // Decided against the old chairman, then the new information kept.
        const size_t stored = text.find("[CMtConfCtrl::OnGetConfInfo_Rsp] ...m_bEncPwd");
        ASSERT_NE(stored, std::string::npos) << text;
        EXPECT_LT(std::min(gained, lost), stored) << text;
      }
      const bool rtcFull = table.protocol == mt::emrtc && !row.simple;
      EXPECT_TRUE(CMtConfCtrl::SameLabel(ctrl.m_tConfInfo.chairman(),
                                         rtcFull ? FromText<mt::TMtId>(row.kept) : row.next));
    }
  }
}

// Timer 29482 (the wait for an apply-speak answer) is stopped when an
// answer or a simple notice makes the local terminal the speaker, and only
// then.
TEST(ConfInfoAnswer, ApplySpeakWaitEndsWhenTheLocalTerminalSpeaks) {
  struct Row {
    const char* name;
    bool simple;
    const char* speaker;  // "" for none
    bool stopped;
  };
  const Row rows[] = {
      {"answer, local speaker", false, "mcu_id: 192 ter_id: 2", true},
      {"answer, other speaker", false, "mcu_id: 192 ter_id: 5", false},
      {"answer, no speaker", false, "", false},
      {"simple, local speaker", true, "mcu_id: 192 ter_id: 2", true},
      {"simple, other speaker", true, "mcu_id: 193 ter_id: 2", false},
  };
  ConfCtrlFixture f;
  ConfInfoAnswerPeers(f);
  f.InConference(mt::emsip);
  f.Label(192, 2);
  CMtConfCtrl& ctrl = ConfCtrlFixture::Ctrl();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ctrl.SetTimer(CMtConfCtrl::kTimerApplySpeak, CMtConfCtrl::kApplyWaitMs);
    const TZurTimerStats armed = ZurTimerGetStats();
    if (row.simple) {
      mt::TMtSimpConfInfo simple;
      if (*row.speaker != '\0') *simple.mutable_speaker() = FromText<mt::TMtId>(row.speaker);
      f.Pa().Send(ev::Ev_Mtpa_SimpleConfInfo_Ntf, simple);
    } else {
      mt::TMtConfInfo info;
      if (*row.speaker != '\0') *info.mutable_speaker() = FromText<mt::TMtId>(row.speaker);
      f.Pa().Send(ev::Ev_Mtpa_GetConfInfo_Rsp, info);
    }
    f.ClearAll();
    const TZurTimerStats after = ZurTimerGetStats();
    EXPECT_EQ(after.killed - armed.killed, row.stopped ? 1u : 0u);
    EXPECT_EQ(armed.active - after.active, row.stopped ? 1u : 0u);
    ctrl.KillTimer(CMtConfCtrl::kTimerApplySpeak);
  }
}

}  // namespace
