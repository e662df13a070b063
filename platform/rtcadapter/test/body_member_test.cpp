// Conference bodies of members, invitations, chair and speaker answers,
// terminal control and status, far-end camera control, terminal information
// and chime-in status: exact JSON both ways, the keys a flag selects, list
// capacities, text widths, fresh-record defaults and bodies that cannot be
// read or hold members of another type.

#include <gtest/gtest.h>

#include <json/value.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "body_codec.h"
#include "rtcadapter/rtcbodies.h"
#include "wire_json.h"

namespace {

template <size_t N>
void MemberSet(char (&field)[N], const std::string& text) {
  std::strncpy(field, text.c_str(), N - 1);
  field[N - 1] = '\0';
}

TMsgHeader MemberHeader() {
  TMsgHeader h;
  h.m_strGuid = "call-1";
  h.m_strMsgId = "m";
  return h;
}

template <class R>
std::string MemberBuild(const R& rec) {
  std::string text;
  RtcBuildBody(rec, MemberHeader(), text);
  return text;
}

// The compact text of "data" of a built message.
std::string MemberDataText(const std::string& text) {
  Json::Value root;
  if (!RtcParseJson(text.data(), text.size(), root) || !root.isObject()) return "not a message";
  std::string data = RtcWriteCompact(root["data"]);
  if (!data.empty() && data.back() == '\n') data.pop_back();
  return data;
}

template <class R>
std::string MemberData(const R& rec) {
  return MemberDataText(MemberBuild(rec));
}

// Number of elements the built message writes under key of "data".
template <class R>
int MemberSentCount(const R& rec, const char* key) {
  const std::string text = MemberBuild(rec);
  Json::Value root;
  if (!RtcParseJson(text.data(), text.size(), root)) return -1;
  const Json::Value& list = root["data"][key];
  return list.isArray() ? static_cast<int>(list.size()) : -1;
}

std::string MemberWrap(const std::string& data) {
  return "{\"callid\":\"call-1\",\"msgid\":\"m\",\"data\":" + data + "}";
}

// Parses "data" into a fresh record.
template <class R>
R MemberParse(const std::string& data) {
  R rec{};
  EXPECT_TRUE(RtcParseBody(MemberWrap(data), rec)) << data.substr(0, 120);
  return rec;
}

// Builds, parses the text into a fresh record and builds again: the same
// text; returns "data".
template <class R>
std::string MemberRoundTrip(const R& rec) {
  const std::string first = MemberBuild(rec);
  R back{};
  EXPECT_TRUE(RtcParseBody(first, back)) << first;
  EXPECT_EQ(MemberBuild(back), first);
  return MemberDataText(first);
}

// A JSON array of n elements made by element(i).
std::string MemberArray(int n, const std::function<std::string(int)>& element) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    if (i != 0) out += ",";
    out += element(i);
  }
  return out + "]";
}

std::string MemberLabelJson(int mcu, int mt) {
  return "{\"mcu\":" + std::to_string(mcu) + ",\"mt\":" + std::to_string(mt) + "}";
}

TRtcTermInfo MemberTermInfo(uint16_t mt, const char* e164) {
  TRtcTermInfo info{};
  info.m_tLabel = {1, mt};
  MemberSet(info.m_achE164, e164);
  return info;
}

struct MemberJsonCase {
  const char* name;
  std::function<std::string()> data;
  const char* expected;
};

struct MemberCutCase {
  const char* name;
  size_t size;                                                // the field's bytes
  std::function<std::string(const std::string&)> read;        // the field after reading a text
};

struct MemberMistypedCase {
  const char* key;       // the member the warning line names
  std::string mistyped;  // "data" with that member of another type
  std::string without;   // the same "data" without it
  std::function<std::string(const std::string&)> read;  // built text of the record read, or "refused"
};

template <class R>
MemberMistypedCase MemberMistyped(const char* key, const std::string& mistyped, const std::string& without) {
  return {key, mistyped, without, [](const std::string& text) {
            R rec{};
            if (!RtcParseBody(text, rec)) return std::string("refused");
            return MemberBuild(rec);
          }};
}

// A text that is not a readable body leaves a record (already filled) as it
// was.
template <class R>
std::function<void()> MemberRefused(const char* name, const std::function<void(R&)>& fill) {
  return [name, fill] {
    const char* texts[] = {"not json", "{\"msgid\":\"m\",\"data\":{\"bEnd\":true", "[1]",
                           "{\"msgid\":\"m\",\"data\":[1]}", "{\"msgid\":\"m\",\"data\":\"x\"}"};
    for (const char* t : texts) {
      R rec{};
      fill(rec);
      const std::string before = MemberBuild(rec);
      EXPECT_FALSE(RtcParseBody(t, rec)) << name << ": " << t;
      EXPECT_EQ(MemberBuild(rec), before) << name << ": " << t;
    }
  };
}

}  // namespace

// The adapter's log lines, saved while a test runs. A named namespace: the
// fixture is a base class inside a unity batch.
namespace bodymembertest {

class BodyMemberLog : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_tRtcAdapter.tCfg.LogCallBack;
    g_tRtcAdapter.tCfg.LogCallBack = &adaptertest::SavedLog::Callback;
    adaptertest::SavedLog::Take();
  }
  void TearDown() override { g_tRtcAdapter.tCfg.LogCallBack = saved_; }

 private:
  PFRtcAdapterLogCallBack saved_ = nullptr;
};

}  // namespace bodymembertest

using bodymembertest::BodyMemberLog;

// ---------------------------------------------------------------- exact JSON

TEST(BodyMember, EveryBodyWritesItsKeysAndReadsThemBack) {
  const MemberJsonCase cases[] = {
      {"terminal list, disconnected with its reason",
       [] {
         TRtcTerminalList l{};
         l.m_bEnd = 1;
         l.m_emStatus = emRtcMemberDisconnected;
         l.m_emLeftReason = 3;
         l.m_wListCount = 1;
         l.m_atTermInfo[0] = MemberTermInfo(2, "5550002");
         MemberSet(l.m_atTermInfo[0].m_achAlias, "room");
         l.m_atTermInfo[0].m_dwSSRC = 7;
         return MemberRoundTrip(l);
       },
       R"({"bEnd":true,"left_reason":3,"status":"disconnected","terminfo":[{"addr":{"ip":"0.0.0.0","port":0},)"
       R"("alias":"room","audio_joinconf":false,"e164":"5550002","label":{"mcu":1,"mt":2},"ssrc":7,"subtype":0}]})"},
      {"terminal list, connected: no left reason",
       [] {
         TRtcTerminalList l{};
         l.m_emStatus = emRtcMemberConnected;
         l.m_emLeftReason = 3;
         return MemberData(l);
       },
       R"({"bEnd":false,"status":"connected","terminfo":[]})"},
      {"terminal list, deleted",
       [] {
         TRtcTerminalList l{};
         l.m_emStatus = emRtcMemberDeleted;
         return MemberRoundTrip(l);
       },
       R"({"bEnd":false,"status":"deleted","terminfo":[]})"},
      {"terminal list, status 7",
       [] {
         TRtcTerminalList l{};
         l.m_emStatus = 7;
         l.m_emLeftReason = 3;
         return MemberData(l);
       },
       R"({"bEnd":false,"status":"unknown","terminfo":[]})"},
      {"invitation list",
       [] {
         TRtcInviteList l{};
         l.m_wNum = 2;
         l.m_atInvite[0].m_tAddr.abyAddr[0] = 10;
         l.m_atInvite[0].m_tAddr.abyAddr[3] = 5;
         l.m_atInvite[0].m_tAddr.wPort = 1720;
         MemberSet(l.m_atInvite[0].m_achName, "room a");
         l.m_atInvite[0].m_dwBitrate = 2048;
         l.m_atInvite[1].m_tAddr.nFamily = kRtcAddrFamilyV6;
         l.m_atInvite[1].m_tAddr.abyAddr[0] = 0xfe;
         l.m_atInvite[1].m_tAddr.abyAddr[1] = 0x80;
         l.m_atInvite[1].m_tAddr.abyAddr[15] = 1;
         MemberSet(l.m_atInvite[1].m_achName, "5550003");
         return MemberRoundTrip(l);
       },
       R"({"inviteinfo":[{"addr":{"ip":"10.0.0.5","port":1720},"bitrate":2048,"name":"room a"},)"
       R"({"addr":{"ip":"fe80::1","port":0},"bitrate":0,"name":"5550003"}]})"},
      {"empty invitation list", [] { return MemberRoundTrip(TRtcInviteList{}); }, R"({"inviteinfo":[]})"},
      {"invitation error",
       [] {
         TRtcInviteError e{};
         e.m_tAddr.abyAddr[0] = 192;
         e.m_tAddr.abyAddr[1] = 168;
         e.m_tAddr.abyAddr[3] = 9;
         e.m_tAddr.wPort = 5060;
         MemberSet(e.m_achName, "lobby");
         e.m_nReason = -7;
         return MemberRoundTrip(e);
       },
       R"({"addr":{"ip":"192.168.0.9","port":5060},"name":"lobby","reason":-7})"},
      {"fresh invitation error", [] { return MemberRoundTrip(TRtcInviteError{}); },
       R"({"addr":{"ip":"0.0.0.0","port":0},"name":"","reason":4})"},
      {"terminal control",
       [] {
         TRtcTerCtrl c{};
         c.m_tLabel = {3, 4};
         c.m_bTurnOn = 0;
         c.m_bForbid = 1;
         return MemberRoundTrip(c);
       },
       R"({"bchaircmd":true,"bforbid":true,"bturnon":false,"label":{"mcu":3,"mt":4}})"},
      {"fresh terminal control", [] { return MemberRoundTrip(TRtcTerCtrl{}); },
       R"({"bchaircmd":true,"bforbid":false,"bturnon":true,"label":{"mcu":0,"mt":0}})"},
      {"audio volume",
       [] {
         TRtcAudioVolume v{};
         v.m_bOut = 1;
         v.m_dwValue = 4000000000u;
         return MemberRoundTrip(v);
       },
       R"({"bOut":true,"value":4000000000})"},
      {"terminal status",
       [] {
         TRtcTerStatusInd s{};
         s.m_tStatus.m_tLabel = {1, 5};
         s.m_tStatus.m_emBoardType = 163;
         s.m_tStatus.m_dwEncVol = 10;
         s.m_tStatus.m_dwDecVol = 20;
         s.m_tStatus.m_bMute = 1;
         MemberSet(s.m_achMac, "00:11:22:33:44:55");
         MemberSet(s.m_achSerialNo, "SN-1");
         s.m_byVideoLoseNum = 2;
         s.m_abVideoLose[0] = 1;
         return MemberRoundTrip(s);
       },
       R"({"bvideolose":[true,false],"mac":"00:11:22:33:44:55","mtstatus":{"bmute":true,"boardtype":"QT-163",)"
       R"("bquiet":false,"decvol":20,"encvol":10,"label":{"mcu":1,"mt":5}},"serialno":"SN-1"})"},
      {"terminal status list",
       [] {
         TRtcTerStatusList l{};
         l.m_bEnd = 1;
         l.m_wNum = 2;
         l.m_atStatus[0].m_tLabel = {1, 2};
         l.m_atStatus[0].m_emBoardType = 177;
         l.m_atStatus[0].m_bQuiet = 1;
         l.m_atStatus[1].m_tLabel = {1, 3};
         l.m_atStatus[1].m_dwEncVol = 3;
         return MemberRoundTrip(l);
       },
       R"({"bEnd":true,"mtstatus":[{"bmute":false,"boardtype":"QT-177","bquiet":true,"decvol":0,"encvol":0,)"
       R"("label":{"mcu":1,"mt":2}},{"bmute":false,"boardtype":"unknown","bquiet":false,"decvol":0,"encvol":3,)"
       R"("label":{"mcu":1,"mt":3}}]})"},
      {"speaker",
       [] {
         TRtcSpeakerInd s{};
         s.m_tLabel = {1, 9};
         MemberSet(s.m_achStreamId, "s-9");
         return MemberRoundTrip(s);
       },
       R"({"label":{"mcu":1,"mt":9},"streamid":"s-9"})"},
      {"see the broadcast",
       [] {
         TRtcSeeBroadcast b{};
         b.m_bTurnOn = 1;
         b.m_bForce = 1;
         b.m_tLabel = {2, 3};
         MemberSet(b.m_achStreamId, "vmp");
         return MemberRoundTrip(b);
       },
       R"({"bforce":true,"bturnon":true,"label":{"mcu":2,"mt":3},"streamid":"vmp"})"},
      {"camera message: only its type, as cemtype",
       [] {
         TRtcFeccMsg f{};
         f.m_tFecc.m_bCmeMsg = 1;
         f.m_tFecc.m_byCmeType = 4;
         f.m_tFecc.m_byAction = 9;
         f.m_tFecc.m_byArgument = 9;
         f.m_tFecc.m_byTimeout = 9;
         f.m_tSrcLabel = {1, 2};
         f.m_tDstLabel = {1, 3};
         return MemberData(f);
       },
       R"({"dstlabel":{"mcu":1,"mt":3},"fecc":{"bcmemsg":true,"cemtype":4},"srclabel":{"mcu":1,"mt":2}})"},
      {"camera action: action, timeout and argument",
       [] {
         TRtcFeccMsg f{};
         f.m_tFecc.m_byCmeType = 9;
         f.m_tFecc.m_byAction = 2;
         f.m_tFecc.m_byArgument = 3;
         f.m_tFecc.m_byTimeout = 255;
         f.m_tSrcLabel = {1, 2};
         f.m_tDstLabel = {1, 3};
         return MemberData(f);
       },
       R"({"dstlabel":{"mcu":1,"mt":3},"fecc":{"action":2,"argument":3,"bcmemsg":false,"timeout":255},)"
       R"("srclabel":{"mcu":1,"mt":2}})"},
      {"terminal information requests",
       [] {
         TRtcTermInfoCmdList l{};
         l.m_wNum = 2;
         l.m_atCmd[0].m_tLabel = {1, 2};
         l.m_atCmd[0].m_dwSsrc = 99;
         MemberSet(l.m_atCmd[0].m_achStreamId, "a");
         l.m_atCmd[1].m_bUseLabel = 0;
         l.m_atCmd[1].m_tLabel = {5, 5};
         l.m_atCmd[1].m_dwSsrc = 77;
         MemberSet(l.m_atCmd[1].m_achStreamId, "b");
         return MemberData(l);
       },
       R"({"term_info_cmd":[{"label":{"mcu":1,"mt":2},"streamid":"a","use_label":true},)"
       R"({"ssrc":77,"streamid":"b","use_label":false}]})"},
      {"terminal information errors",
       [] {
         TRtcTermInfoErrorList l{};
         l.m_wNum = 2;
         l.m_atError[0].m_tLabel = {1, 2};
         l.m_atError[0].m_nErrorCode = -2;
         MemberSet(l.m_atError[0].m_achStreamId, "a");
         l.m_atError[1].m_bUseLabel = 0;
         l.m_atError[1].m_dwSsrc = 77;
         l.m_atError[1].m_nErrorCode = 3;
         return MemberRoundTrip(l);
       },
       R"({"term_info_error":[{"errorcode":-2,"label":{"mcu":1,"mt":2},"streamid":"a","use_label":true},)"
       R"({"errorcode":3,"ssrc":77,"streamid":"","use_label":false}]})"},
      {"chime-in status",
       [] {
         TRtcChimeInStatus c{};
         c.m_byStatus = 2;
         return MemberRoundTrip(c);
       },
       R"({"chime_in_status":2})"},
      {"terminals and streams, empty", [] { return MemberRoundTrip(TRtcTermInfoNotify{}); },
       R"({"stream_info_notify":[],"term_info_notify":[]})"},
  };
  for (const MemberJsonCase& c : cases) EXPECT_EQ(c.data(), c.expected) << c.name;
}

TEST(BodyMember, ResultTextsBothWays) {
  const struct {
    int32_t value;
    const char* text;
  } sent[] = {{1, "granted"}, {2, "denied"}, {0, "error"}, {3, "error"}, {5, "error"}, {-1, "error"}};
  for (const auto& s : sent) {
    TRtcApplyResult r{};
    r.m_emResult = s.value;
    EXPECT_EQ(MemberData(r), std::string("{\"result\":\"") + s.text + "\"}") << s.value;
  }
  const struct {
    const char* data;
    int32_t value;
  } received[] = {
      {R"({"result":"granted"})", 1}, {R"({"result":"denied"})", 2},  {R"({"result":"error"})", 0},
      {R"({"result":"Granted"})", 0}, {R"({"result":"success"})", 0}, {R"({"result":""})", 0},
      {"{}", 0},
  };
  for (const auto& r : received) EXPECT_EQ(MemberParse<TRtcApplyResult>(r.data).m_emResult, r.value) << r.data;
}

TEST(BodyMember, TerminalListStatusAndLeftReasonAsReceived) {
  const TRtcTerminalList left = MemberParse<TRtcTerminalList>(
      R"({"bEnd":true,"status":"disconnected","left_reason":3,"terminfo":[{"label":{"mcu":1,"mt":4},"e164":"5550004"}]})");
  EXPECT_EQ(left.m_bEnd, 1);
  EXPECT_EQ(left.m_emStatus, emRtcMemberDisconnected);
  EXPECT_EQ(left.m_emLeftReason, 3);
  ASSERT_EQ(left.m_wListCount, 1);
  EXPECT_EQ(left.m_atTermInfo[0].m_tLabel.m_wMtNo, 4);
  EXPECT_STREQ(left.m_atTermInfo[0].m_achE164, "5550004");

  // The reason is read whenever it is there as an integer.
  const TRtcTerminalList connected = MemberParse<TRtcTerminalList>(R"({"status":"connected","left_reason":5})");
  EXPECT_EQ(connected.m_emStatus, emRtcMemberConnected);
  EXPECT_EQ(connected.m_emLeftReason, 5);

  // A name outside the table reads as 0; no list means no entries.
  const TRtcTerminalList other = MemberParse<TRtcTerminalList>(R"({"status":"unknown","left_reason":2.0})");
  EXPECT_EQ(other.m_emStatus, 0);
  EXPECT_EQ(other.m_emLeftReason, 2);
  EXPECT_EQ(other.m_wListCount, 0);
  EXPECT_EQ(MemberParse<TRtcTerminalList>(R"({"status":"Connected"})").m_emStatus, 0);
}

// ---------------------------------------------------------------- flags that select keys

TEST(BodyMember, CameraCommandReadsTheKeysItsFlagSelects) {
  const TRtcFeccMsg typed = MemberParse<TRtcFeccMsg>(
      R"({"fecc":{"bcmemsg":true,"cmetype":4,"action":1,"argument":2,"timeout":3},"srclabel":{"mcu":1,"mt":2},"dstlabel":{"mcu":1,"mt":3}})");
  EXPECT_EQ(typed.m_tFecc.m_bCmeMsg, 1);
  EXPECT_EQ(typed.m_tFecc.m_byCmeType, 4);
  EXPECT_EQ(typed.m_tFecc.m_byAction, 0);
  EXPECT_EQ(typed.m_tFecc.m_byArgument, 0);
  EXPECT_EQ(typed.m_tFecc.m_byTimeout, 0);
  EXPECT_EQ(typed.m_tSrcLabel.m_wMtNo, 2);
  EXPECT_EQ(typed.m_tDstLabel.m_wMtNo, 3);

  // The key it is sent under is not the one it is read from.
  const TRtcFeccMsg sentKey = MemberParse<TRtcFeccMsg>(R"({"fecc":{"bcmemsg":true,"cemtype":4}})");
  EXPECT_EQ(sentKey.m_tFecc.m_bCmeMsg, 1);
  EXPECT_EQ(sentKey.m_tFecc.m_byCmeType, 0);

  const TRtcFeccMsg action =
      MemberParse<TRtcFeccMsg>(R"({"fecc":{"bcmemsg":false,"cmetype":4,"action":1,"argument":2,"timeout":3}})");
  EXPECT_EQ(action.m_tFecc.m_byCmeType, 0);
  EXPECT_EQ(action.m_tFecc.m_byAction, 1);
  EXPECT_EQ(action.m_tFecc.m_byArgument, 2);
  EXPECT_EQ(action.m_tFecc.m_byTimeout, 3);

  // Without the flag the command is an action.
  const TRtcFeccMsg noFlag = MemberParse<TRtcFeccMsg>(R"({"fecc":{"cmetype":4,"action":6}})");
  EXPECT_EQ(noFlag.m_tFecc.m_bCmeMsg, 0);
  EXPECT_EQ(noFlag.m_tFecc.m_byCmeType, 0);
  EXPECT_EQ(noFlag.m_tFecc.m_byAction, 6);
}

TEST(BodyMember, TerminalInformationEntriesReadLabelOrSsrcByTheirFlag) {
  const TRtcTermInfoCmdList cmds = MemberParse<TRtcTermInfoCmdList>(
      R"({"term_info_cmd":[{"label":{"mcu":1,"mt":2},"ssrc":5,"streamid":"a"},)"
      R"({"use_label":false,"label":{"mcu":1,"mt":3},"ssrc":6,"streamid":"b"},)"
      R"({"use_label":true,"label":{"mcu":1,"mt":4},"ssrc":7}]})");
  ASSERT_EQ(cmds.m_wNum, 3);
  EXPECT_EQ(cmds.m_atCmd[0].m_bUseLabel, 1);
  EXPECT_EQ(cmds.m_atCmd[0].m_tLabel.m_wMtNo, 2);
  EXPECT_EQ(cmds.m_atCmd[0].m_dwSsrc, 0u);
  EXPECT_STREQ(cmds.m_atCmd[0].m_achStreamId, "a");
  EXPECT_EQ(cmds.m_atCmd[1].m_bUseLabel, 0);
  EXPECT_EQ(cmds.m_atCmd[1].m_tLabel.m_wMtNo, 0);
  EXPECT_EQ(cmds.m_atCmd[1].m_dwSsrc, 6u);
  EXPECT_EQ(cmds.m_atCmd[2].m_tLabel.m_wMtNo, 4);
  EXPECT_EQ(cmds.m_atCmd[2].m_dwSsrc, 0u);

  const TRtcTermInfoErrorList errors = MemberParse<TRtcTermInfoErrorList>(
      R"({"term_info_error":[{"label":{"mcu":1,"mt":2},"ssrc":5,"errorcode":9},)"
      R"({"use_label":false,"label":{"mcu":1,"mt":3},"ssrc":6,"errorcode":-1,"streamid":"b"}]})");
  ASSERT_EQ(errors.m_wNum, 2);
  EXPECT_EQ(errors.m_atError[0].m_tLabel.m_wMtNo, 2);
  EXPECT_EQ(errors.m_atError[0].m_dwSsrc, 0u);
  EXPECT_EQ(errors.m_atError[0].m_nErrorCode, 9);
  EXPECT_EQ(errors.m_atError[1].m_tLabel.m_wMtNo, 0);
  EXPECT_EQ(errors.m_atError[1].m_dwSsrc, 6u);
  EXPECT_EQ(errors.m_atError[1].m_nErrorCode, -1);
  EXPECT_STREQ(errors.m_atError[1].m_achStreamId, "b");
}

TEST(BodyMember, VideoLossFlagsArePlainBooleansCutToThree) {
  const TRtcTerStatusInd four = MemberParse<TRtcTerStatusInd>(R"({"bvideolose":[true,false,true,true]})");
  EXPECT_EQ(four.m_byVideoLoseNum, 3);
  EXPECT_EQ(four.m_abVideoLose[0], 1);
  EXPECT_EQ(four.m_abVideoLose[1], 0);
  EXPECT_EQ(four.m_abVideoLose[2], 1);

  // An element of another kind keeps its slot; the count is the length.
  TRtcTerStatusInd kept{};
  kept.m_abVideoLose[0] = 1;
  kept.m_abVideoLose[1] = 1;
  ASSERT_TRUE(RtcParseBody(MemberWrap(R"({"bvideolose":[1,null]})"), kept));
  EXPECT_EQ(kept.m_byVideoLoseNum, 2);
  EXPECT_EQ(kept.m_abVideoLose[0], 1);
  EXPECT_EQ(kept.m_abVideoLose[1], 1);

  EXPECT_EQ(MemberParse<TRtcTerStatusInd>("{}").m_byVideoLoseNum, 0);

  TRtcTerStatusInd sent{};
  sent.m_byVideoLoseNum = 4;
  sent.m_abVideoLose[2] = 1;
  EXPECT_EQ(MemberSentCount(sent, "bvideolose"), 3);
  const TRtcTerStatusInd board = MemberParse<TRtcTerStatusInd>(
      R"({"mtstatus":{"boardtype":"QT-170","label":{"mcu":1,"mt":8},"encvol":5,"decvol":6,"bmute":true,"bquiet":true}})");
  EXPECT_EQ(board.m_tStatus.m_emBoardType, 170);
  EXPECT_EQ(board.m_tStatus.m_tLabel.m_wMtNo, 8);
  EXPECT_EQ(board.m_tStatus.m_dwEncVol, 5u);
  EXPECT_EQ(board.m_tStatus.m_dwDecVol, 6u);
  EXPECT_EQ(board.m_tStatus.m_bMute, 1);
  EXPECT_EQ(board.m_tStatus.m_bQuiet, 1);
  EXPECT_EQ(MemberParse<TRtcTerStatusInd>(R"({"mtstatus":{"boardtype":"QT-999"}})").m_tStatus.m_emBoardType, 0);
}

// ---------------------------------------------------------------- fresh records and defaults

TEST(BodyMember, FreshRecordsHoldTheirDefaults) {
  const TRtcTerCtrl ctrl{};
  EXPECT_EQ(ctrl.m_bTurnOn, 1);
  EXPECT_EQ(ctrl.m_bForbid, 0);
  EXPECT_EQ(ctrl.m_bChairCmd, 1);
  const TRtcInviteError error{};
  EXPECT_EQ(error.m_tAddr.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(error.m_nReason, 4);
  const TRtcInviteInfo invite{};
  EXPECT_EQ(invite.m_tAddr.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(invite.m_dwBitrate, 0u);
  EXPECT_EQ(TRtcTermInfoCmd{}.m_bUseLabel, 1);
  EXPECT_EQ(TRtcTermInfoError{}.m_bUseLabel, 1);
  EXPECT_EQ(TRtcTerminalList{}.m_wListCount, 0);
  EXPECT_EQ(TRtcTermInfoCmdList{}.m_atCmd[kRtcMaxTermInfoNum - 1].m_bUseLabel, 1);
}

TEST(BodyMember, AbsentKeysKeepTheFreshValues) {
  const TRtcTerCtrl mute = MemberParse<TRtcTerCtrl>(R"({"label":{"mcu":1,"mt":6}})");
  EXPECT_EQ(mute.m_tLabel.m_wMcuNo, 1);
  EXPECT_EQ(mute.m_tLabel.m_wMtNo, 6);
  EXPECT_EQ(mute.m_bTurnOn, 1);
  EXPECT_EQ(mute.m_bForbid, 0);
  EXPECT_EQ(mute.m_bChairCmd, 1);
  const TRtcTerCtrl off = MemberParse<TRtcTerCtrl>(R"({"bturnon":false,"bforbid":true,"bchaircmd":false})");
  EXPECT_EQ(off.m_bTurnOn, 0);
  EXPECT_EQ(off.m_bForbid, 1);
  EXPECT_EQ(off.m_bChairCmd, 0);

  const TRtcInviteError error = MemberParse<TRtcInviteError>(R"({"addr":{"ip":"fe80::2","port":5061},"name":"x"})");
  EXPECT_EQ(error.m_nReason, 4);
  EXPECT_EQ(error.m_tAddr.nFamily, kRtcAddrFamilyV6);
  EXPECT_EQ(error.m_tAddr.abyAddr[15], 2);
  EXPECT_EQ(error.m_tAddr.wPort, 5061);
  EXPECT_EQ(MemberParse<TRtcInviteError>("null").m_nReason, 4);

  const TRtcInviteList invites = MemberParse<TRtcInviteList>(R"({"inviteinfo":[{"name":"5550001"}]})");
  ASSERT_EQ(invites.m_wNum, 1);
  EXPECT_EQ(invites.m_atInvite[0].m_tAddr.nFamily, kRtcAddrFamilyV4);
  EXPECT_STREQ(invites.m_atInvite[0].m_achName, "5550001");
}

// ---------------------------------------------------------------- capacities and widths

TEST(BodyMember, ReceivedListsAreCutToTheirCapacity) {
  const auto terminal = [](int i) { return "{\"label\":" + MemberLabelJson(1, i) + "}"; };
  for (int n : {kRtcMaxTermInfoNum + 1, 70}) {
    const TRtcTerminalList l = MemberParse<TRtcTerminalList>("{\"terminfo\":" + MemberArray(n, terminal) + "}");
    EXPECT_EQ(l.m_wListCount, 64) << n;
    EXPECT_EQ(l.m_atTermInfo[63].m_tLabel.m_wMtNo, 63) << n;
  }
  for (int n : {kRtcMaxInviteNum + 1, 33}) {
    const TRtcInviteList l = MemberParse<TRtcInviteList>(
        "{\"inviteinfo\":" + MemberArray(n, [](int i) { return "{\"bitrate\":" + std::to_string(i) + "}"; }) + "}");
    EXPECT_EQ(l.m_wNum, 32);
    EXPECT_EQ(l.m_atInvite[31].m_dwBitrate, 31u);
  }
  const TRtcTerStatusList statuses =
      MemberParse<TRtcTerStatusList>("{\"mtstatus\":" + MemberArray(kRtcMaxTerStatusNum + 1, terminal) + "}");
  EXPECT_EQ(statuses.m_wNum, 64);
  EXPECT_EQ(statuses.m_atStatus[63].m_tLabel.m_wMtNo, 63);
  const TRtcTermInfoCmdList cmds =
      MemberParse<TRtcTermInfoCmdList>("{\"term_info_cmd\":" + MemberArray(kRtcMaxTermInfoNum + 1, terminal) + "}");
  EXPECT_EQ(cmds.m_wNum, 64);
  EXPECT_EQ(cmds.m_atCmd[63].m_tLabel.m_wMtNo, 63);
  const TRtcTermInfoErrorList errors =
      MemberParse<TRtcTermInfoErrorList>("{\"term_info_error\":" + MemberArray(kRtcMaxTermInfoNum + 1, terminal) + "}");
  EXPECT_EQ(errors.m_wNum, 64);
  const TRtcTermInfoNotify notify = MemberParse<TRtcTermInfoNotify>(
      "{\"term_info_notify\":" + MemberArray(kRtcMaxTermInfoNum + 1, terminal) +
      ",\"stream_info_notify\":" + MemberArray(kRtcMaxStreamDescNum + 1, terminal) + "}");
  EXPECT_EQ(notify.m_wTermNum, 64);
  EXPECT_EQ(notify.m_wStreamNum, 64);
  EXPECT_EQ(notify.m_atStream[63].m_tLabel.m_wMtNo, 63);
}

TEST(BodyMember, SentListsAreCutToTheirCapacity) {
  TRtcTerminalList terminals{};
  terminals.m_wListCount = kRtcMaxTermInfoNum + 1;
  EXPECT_EQ(MemberSentCount(terminals, "terminfo"), 64);
  TRtcInviteList invites{};
  invites.m_wNum = kRtcMaxInviteNum + 1;
  EXPECT_EQ(MemberSentCount(invites, "inviteinfo"), 32);
  TRtcTerStatusList statuses{};
  statuses.m_wNum = kRtcMaxTerStatusNum + 1;
  EXPECT_EQ(MemberSentCount(statuses, "mtstatus"), 64);
  TRtcTermInfoCmdList cmds{};
  cmds.m_wNum = kRtcMaxTermInfoNum + 1;
  EXPECT_EQ(MemberSentCount(cmds, "term_info_cmd"), 64);
  TRtcTermInfoErrorList errors{};
  errors.m_wNum = kRtcMaxTermInfoNum + 1;
  EXPECT_EQ(MemberSentCount(errors, "term_info_error"), 64);
  TRtcTermInfoNotify notify{};
  notify.m_wTermNum = kRtcMaxTermInfoNum + 1;
  notify.m_wStreamNum = 2;
  EXPECT_EQ(MemberSentCount(notify, "term_info_notify"), 64);
  EXPECT_EQ(MemberSentCount(notify, "stream_info_notify"), 2);
  notify.m_wStreamNum = kRtcMaxStreamDescNum + 1;
  EXPECT_EQ(MemberSentCount(notify, "stream_info_notify"), 64);
}

TEST(BodyMember, TermInfoNotifyCarriesTerminalsAndStreams) {
  TRtcTermInfoNotify n{};
  n.m_wTermNum = 1;
  n.m_atTermInfo[0] = MemberTermInfo(7, "5550007");
  n.m_wStreamNum = 2;
  n.m_atStream[1].m_tLabel = {1, 7};
  MemberSet(n.m_atStream[1].m_achStreamId, "s-7");
  n.m_atStream[1].m_emMediaType = emRtcMediaVideo;
  (void)MemberRoundTrip(n);
  TRtcTermInfoNotify back{};
  ASSERT_TRUE(RtcParseBody(MemberBuild(n), back));
  EXPECT_EQ(back.m_wTermNum, 1);
  EXPECT_STREQ(back.m_atTermInfo[0].m_achE164, "5550007");
  EXPECT_EQ(back.m_wStreamNum, 2);
  EXPECT_STREQ(back.m_atStream[1].m_achStreamId, "s-7");
  EXPECT_EQ(back.m_atStream[1].m_emMediaType, emRtcMediaVideo);
}

TEST(BodyMember, ReceivedTextsAreCutToTheirField) {
  const MemberCutCase cases[] = {
      {"inviteinfo name", 129,
       [](const std::string& v) {
         return std::string(MemberParse<TRtcInviteList>("{\"inviteinfo\":[{\"name\":\"" + v + "\"}]}").m_atInvite[0].m_achName);
       }},
      {"invitation error name", 129,
       [](const std::string& v) { return std::string(MemberParse<TRtcInviteError>("{\"name\":\"" + v + "\"}").m_achName); }},
      {"speaker streamid", 128,
       [](const std::string& v) {
         return std::string(MemberParse<TRtcSpeakerInd>("{\"streamid\":\"" + v + "\"}").m_achStreamId);
       }},
      {"mac", 32,
       [](const std::string& v) { return std::string(MemberParse<TRtcTerStatusInd>("{\"mac\":\"" + v + "\"}").m_achMac); }},
      {"serialno", 64,
       [](const std::string& v) {
         return std::string(MemberParse<TRtcTerStatusInd>("{\"serialno\":\"" + v + "\"}").m_achSerialNo);
       }},
      {"see-broadcast streamid", 128,
       [](const std::string& v) {
         return std::string(MemberParse<TRtcSeeBroadcast>("{\"streamid\":\"" + v + "\"}").m_achStreamId);
       }},
      {"term_info_cmd streamid", 128,
       [](const std::string& v) {
         return std::string(
             MemberParse<TRtcTermInfoCmdList>("{\"term_info_cmd\":[{\"streamid\":\"" + v + "\"}]}").m_atCmd[0].m_achStreamId);
       }},
      {"term_info_error streamid", 128,
       [](const std::string& v) {
         return std::string(MemberParse<TRtcTermInfoErrorList>("{\"term_info_error\":[{\"streamid\":\"" + v + "\"}]}")
                                .m_atError[0]
                                .m_achStreamId);
       }},
  };
  for (const MemberCutCase& c : cases) {
    const std::string fits(c.size - 1, 'a');
    EXPECT_EQ(c.read(fits), fits) << c.name;
    EXPECT_EQ(c.read(fits + "b"), fits) << c.name;
  }
}

TEST(BodyMember, NumbersFollowTheFieldWidth) {
  EXPECT_EQ(MemberParse<TRtcChimeInStatus>(R"({"chime_in_status":300})").m_byStatus, 44);
  EXPECT_EQ(MemberParse<TRtcChimeInStatus>(R"({"chime_in_status":-1})").m_byStatus, 0);
  EXPECT_EQ(MemberParse<TRtcFeccMsg>(R"({"fecc":{"action":263}})").m_tFecc.m_byAction, 7);
  EXPECT_EQ(MemberParse<TRtcAudioVolume>(R"({"value":4294967295})").m_dwValue, 4294967295u);
  EXPECT_EQ(MemberParse<TRtcAudioVolume>(R"({"value":-5})").m_dwValue, 0u);
  EXPECT_EQ(MemberParse<TRtcInviteError>(R"({"reason":4294967295})").m_nReason, 4);
  EXPECT_EQ(MemberParse<TRtcTerminalList>(R"({"left_reason":-2})").m_emLeftReason, -2);
}

// ---------------------------------------------------------------- bodies that cannot be read

TEST_F(BodyMemberLog, ATextThatIsNotABodyLeavesTheRecord) {
  const std::function<void()> cases[] = {
      MemberRefused<TRtcTerminalList>("terminal list",
                                      [](TRtcTerminalList& r) {
                                        r.m_emStatus = 1;
                                        r.m_wListCount = 1;
                                      }),
      MemberRefused<TRtcInviteList>("invitations", [](TRtcInviteList& r) { r.m_wNum = 1; }),
      MemberRefused<TRtcInviteError>("invitation error", [](TRtcInviteError& r) { r.m_nReason = 9; }),
      MemberRefused<TRtcApplyResult>("result", [](TRtcApplyResult& r) { r.m_emResult = 2; }),
      MemberRefused<TRtcTerCtrl>("terminal control", [](TRtcTerCtrl& r) { r.m_bForbid = 1; }),
      MemberRefused<TRtcAudioVolume>("volume", [](TRtcAudioVolume& r) { r.m_dwValue = 8; }),
      MemberRefused<TRtcTerStatusInd>("status", [](TRtcTerStatusInd& r) { MemberSet(r.m_achMac, "m"); }),
      MemberRefused<TRtcTerStatusList>("status list", [](TRtcTerStatusList& r) { r.m_wNum = 2; }),
      MemberRefused<TRtcSpeakerInd>("speaker", [](TRtcSpeakerInd& r) { r.m_tLabel.m_wMtNo = 3; }),
      MemberRefused<TRtcSeeBroadcast>("broadcast", [](TRtcSeeBroadcast& r) { r.m_bForce = 1; }),
      MemberRefused<TRtcFeccMsg>("camera", [](TRtcFeccMsg& r) { r.m_tFecc.m_byAction = 3; }),
      MemberRefused<TRtcTermInfoCmdList>("info requests", [](TRtcTermInfoCmdList& r) { r.m_wNum = 1; }),
      MemberRefused<TRtcTermInfoErrorList>("info errors", [](TRtcTermInfoErrorList& r) { r.m_wNum = 1; }),
      MemberRefused<TRtcChimeInStatus>("chime-in", [](TRtcChimeInStatus& r) { r.m_byStatus = 1; }),
      MemberRefused<TRtcTermInfoNotify>("terminals and streams", [](TRtcTermInfoNotify& r) { r.m_wTermNum = 1; }),
  };
  for (const auto& c : cases) c();
}

TEST_F(BodyMemberLog, MembersOfAnotherTypeCountAsAbsent) {
  const MemberMistypedCase cases[] = {
      MemberMistyped<TRtcTerminalList>("status", R"({"status":2,"bEnd":true})", R"({"bEnd":true})"),
      MemberMistyped<TRtcTerminalList>("left_reason", R"({"left_reason":"3","bEnd":true})", R"({"bEnd":true})"),
      MemberMistyped<TRtcTerminalList>("terminfo", R"({"terminfo":{"e164":"1"},"bEnd":true})", R"({"bEnd":true})"),
      MemberMistyped<TRtcTerminalList>("terminfo[]", R"({"terminfo":[5,{"e164":"1"}]})", R"({"terminfo":[{},{"e164":"1"}]})"),
      MemberMistyped<TRtcInviteList>("addr", R"({"inviteinfo":[{"addr":"1.2.3.4","name":"n"}]})",
                                     R"({"inviteinfo":[{"name":"n"}]})"),
      MemberMistyped<TRtcInviteError>("reason", R"({"reason":"7","name":"n"})", R"({"name":"n"})"),
      MemberMistyped<TRtcApplyResult>("result", R"({"result":1})", "{}"),
      MemberMistyped<TRtcTerCtrl>("label", R"({"label":[1,2],"bforbid":true})", R"({"bforbid":true})"),
      MemberMistyped<TRtcTerCtrl>("bturnon", R"({"bturnon":0,"bforbid":true})", R"({"bforbid":true})"),
      MemberMistyped<TRtcAudioVolume>("value", R"({"value":"5","bOut":true})", R"({"bOut":true})"),
      MemberMistyped<TRtcTerStatusInd>("mtstatus", R"({"mtstatus":[],"mac":"m"})", R"({"mac":"m"})"),
      MemberMistyped<TRtcTerStatusInd>("bvideolose", R"({"bvideolose":true,"mac":"m"})", R"({"mac":"m"})"),
      MemberMistyped<TRtcTerStatusInd>("bvideolose[]", R"({"bvideolose":[1,true]})", R"({"bvideolose":[false,true]})"),
      MemberMistyped<TRtcTerStatusList>("boardtype", R"({"mtstatus":[{"boardtype":160,"encvol":1}]})",
                                        R"({"mtstatus":[{"encvol":1}]})"),
      MemberMistyped<TRtcSpeakerInd>("streamid", R"({"streamid":5,"label":{"mcu":1,"mt":2}})",
                                     R"({"label":{"mcu":1,"mt":2}})"),
      MemberMistyped<TRtcSeeBroadcast>("bforce", R"({"bforce":"yes","bturnon":true})", R"({"bturnon":true})"),
      MemberMistyped<TRtcFeccMsg>("fecc", R"({"fecc":"up","srclabel":{"mcu":1,"mt":2}})", R"({"srclabel":{"mcu":1,"mt":2}})"),
      MemberMistyped<TRtcFeccMsg>("bcmemsg", R"({"fecc":{"bcmemsg":1,"cmetype":4,"action":3}})",
                                  R"({"fecc":{"cmetype":4,"action":3}})"),
      MemberMistyped<TRtcFeccMsg>("dstlabel", R"({"dstlabel":"t","srclabel":{"mcu":1,"mt":2}})",
                                  R"({"srclabel":{"mcu":1,"mt":2}})"),
      MemberMistyped<TRtcTermInfoCmdList>("use_label", R"({"term_info_cmd":[{"use_label":"no","label":{"mcu":1,"mt":2},"ssrc":5}]})",
                                          R"({"term_info_cmd":[{"label":{"mcu":1,"mt":2},"ssrc":5}]})"),
      MemberMistyped<TRtcTermInfoErrorList>("errorcode", R"({"term_info_error":[{"errorcode":"1","streamid":"s"}]})",
                                            R"({"term_info_error":[{"streamid":"s"}]})"),
      MemberMistyped<TRtcChimeInStatus>("chime_in_status", R"({"chime_in_status":"2"})", "{}"),
      MemberMistyped<TRtcTermInfoNotify>("stream_info_notify", R"({"stream_info_notify":"s","term_info_notify":[{}]})",
                                         R"({"term_info_notify":[{}]})"),
  };
  for (const MemberMistypedCase& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " in " + c.mistyped);
    adaptertest::SavedLog::Take();
    const std::string got = c.read(MemberWrap(c.mistyped));
    const std::vector<std::string> lines = adaptertest::SavedLog::Take();
    EXPECT_NE(got, "refused");
    EXPECT_EQ(got, c.read(MemberWrap(c.without)));
    EXPECT_TRUE(adaptertest::SavedLog::Contains(lines, std::string("[RtcParseBody] WARN member \"") + c.key + "\" is not "))
        << (lines.empty() ? std::string("no line") : lines.front());
    EXPECT_FALSE(adaptertest::SavedLog::Contains(lines, "[ERROR]"));
  }
}
