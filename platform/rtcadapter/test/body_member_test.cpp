// Conference bodies of members, invitations, chair and speaker answers,
// terminal control and status, far-end camera control, terminal information
// and chime-in status: exact JSON both ways, the keys a flag selects, list
// capacities, text widths, fresh-record defaults and bodies that cannot be
// read or hold members of another type.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "body_table.h"
#include "rtcadapter/rtcbodies.h"

namespace {

// Builds a terminal entry on MCU 1 with the given terminal number and E.164 number; the remaining
// fields stay at their fresh values. The label braces fill the MCU number first and the terminal
// number second, so `{1, 2}` is the label written as `{"mcu":1,"mt":2}`.
TRtcTermInfo MemberTermInfo(uint16_t mt, const char* e164) {
  TRtcTermInfo info{};
  info.m_tLabel = {1, mt};
  bodytable::Set(info.m_achE164, e164);
  return info;
}

// Number of elements written under key of "data" for a fresh record whose
// count field says n.
template <class R, class F>
int MemberSentCountOf(F R::*count, int n, const char* key) {
  // The entries are left fresh, because what counts here is how many are written and not what they
  // hold. F is deduced from the member pointer, so the helper works with whatever integer type a
  // record uses for its count, and the cast avoids a narrowing warning from int.
  R rec{};
  rec.*count = static_cast<F>(n);
  return bodytable::SentCount(rec, key);
}

// A camera command from terminal 1-2 to terminal 1-3.
TRtcFeccMsg MemberFecc(const TRtcFeccCmd& fecc) {
  // The two labels differ in the terminal number, so a body that swapped source and destination
  // would not match the expected text or the fields read back.
  TRtcFeccMsg f{};
  f.m_tFecc = fecc;
  f.m_tSrcLabel = {1, 2};
  f.m_tDstLabel = {1, 3};
  return f;
}

}  // namespace

// The adapter's log lines, saved while a test runs.
using BodyMemberLog = bodytable::BodyLog;

// ---------------------------------------------------------------- exact JSON

TEST(BodyMember, EveryBodyWritesItsKeysAndReadsThemBack) {
  // Expected texts are compared character by character, so key order matters: within an object the
  // keys stand in ascending order, for example `action`, `argument`, `bcmemsg`, `timeout`. A new
  // key has to be placed accordingly. Cases that call Data instead of RoundTrip set a field which
  // the JSON drops or cannot name, such as a left reason beside the status "connected"; the text
  // does not carry their whole record, so they check writing alone.
  const bodytable::JsonCase cases[] = {
      {"terminal list, disconnected with its reason",
       [] {
         TRtcTerminalList l{};
         l.m_bEnd = 1;
         l.m_emStatus = emRtcMemberDisconnected;
         l.m_emLeftReason = 3;
         l.m_wListCount = 1;
         l.m_atTermInfo[0] = MemberTermInfo(2, "5550002");
         bodytable::Set(l.m_atTermInfo[0].m_achAlias, "room");
         l.m_atTermInfo[0].m_dwSSRC = 7;
         return bodytable::RoundTrip(l);
       },
       R"({"bEnd":true,"left_reason":3,"status":"disconnected","terminfo":[{"addr":{"ip":"0.0.0.0","port":0},)"
       R"("alias":"room","audio_joinconf":false,"e164":"5550002","label":{"mcu":1,"mt":2},"ssrc":7,"subtype":0}]})"},
      {"terminal list, connected: no left reason",
       [] {
         // The reason is set to 3 on purpose: its absence from the text then shows that the status
         // decides whether the key is written, not a zero value.
         TRtcTerminalList l{};
         l.m_emStatus = emRtcMemberConnected;
         l.m_emLeftReason = 3;
         return bodytable::Data(l);
       },
       R"({"bEnd":false,"status":"connected","terminfo":[]})"},
      {"terminal list, deleted",
       [] {
         TRtcTerminalList l{};
         l.m_emStatus = emRtcMemberDeleted;
         return bodytable::RoundTrip(l);
       },
       R"({"bEnd":false,"status":"deleted","terminfo":[]})"},
      {"terminal list, status 7",
       [] {
         // 7 has no name in the status table, so the text is "unknown". The reason is dropped here
         // too, as for any status tried in these cases other than "disconnected".
         TRtcTerminalList l{};
         l.m_emStatus = 7;
         l.m_emLeftReason = 3;
         return bodytable::Data(l);
       },
       R"({"bEnd":false,"status":"unknown","terminfo":[]})"},
      {"invitation list",
       [] {
         TRtcInviteList l{};
         l.m_wNum = 2;
         l.m_atInvite[0].m_tAddr.abyAddr[0] = 10;
         l.m_atInvite[0].m_tAddr.abyAddr[3] = 5;
         l.m_atInvite[0].m_tAddr.wPort = 1720;
         bodytable::Set(l.m_atInvite[0].m_achName, "room a");
         l.m_atInvite[0].m_dwBitrate = 2048;
         // IPv6 needs the family set explicitly, since it decides how the same byte array is
         // turned into text. Bytes 0xfe, 0x80 and a final 1 in byte 15, with zeros between, give
         // the shortened form "fe80::1".
         l.m_atInvite[1].m_tAddr.nFamily = kRtcAddrFamilyV6;
         l.m_atInvite[1].m_tAddr.abyAddr[0] = 0xfe;
         l.m_atInvite[1].m_tAddr.abyAddr[1] = 0x80;
         l.m_atInvite[1].m_tAddr.abyAddr[15] = 1;
         bodytable::Set(l.m_atInvite[1].m_achName, "5550003");
         return bodytable::RoundTrip(l);
       },
       R"({"inviteinfo":[{"addr":{"ip":"10.0.0.5","port":1720},"bitrate":2048,"name":"room a"},)"
       R"({"addr":{"ip":"fe80::1","port":0},"bitrate":0,"name":"5550003"}]})"},
      {"empty invitation list", [] { return bodytable::RoundTrip(TRtcInviteList{}); }, R"({"inviteinfo":[]})"},
      {"invitation error",
       [] {
         TRtcInviteError e{};
         e.m_tAddr.abyAddr[0] = 192;
         e.m_tAddr.abyAddr[1] = 168;
         e.m_tAddr.abyAddr[3] = 9;
         e.m_tAddr.wPort = 5060;
         bodytable::Set(e.m_achName, "lobby");
         e.m_nReason = -7;
         return bodytable::RoundTrip(e);
       },
       R"({"addr":{"ip":"192.168.0.9","port":5060},"name":"lobby","reason":-7})"},
      {"fresh invitation error", [] { return bodytable::RoundTrip(TRtcInviteError{}); },
       R"({"addr":{"ip":"0.0.0.0","port":0},"name":"","reason":4})"},
      {"terminal control",
       [] {
         // The chair flag is not touched, so the `"bchaircmd":true` in the expected text comes
         // from the fresh record. The two flags that are set both differ from their defaults,
         // which shows that real values are carried both ways.
         TRtcTerCtrl c{};
         c.m_tLabel = {3, 4};
         c.m_bTurnOn = 0;
         c.m_bForbid = 1;
         return bodytable::RoundTrip(c);
       },
       R"({"bchaircmd":true,"bforbid":true,"bturnon":false,"label":{"mcu":3,"mt":4}})"},
      {"fresh terminal control", [] { return bodytable::RoundTrip(TRtcTerCtrl{}); },
       R"({"bchaircmd":true,"bforbid":false,"bturnon":true,"label":{"mcu":0,"mt":0}})"},
      {"audio volume",
       [] {
         TRtcAudioVolume v{};
         v.m_bOut = 1;
         // 4000000000 is above 2147483647, the largest signed 32-bit value, so passing the volume
         // through a signed int on either way would turn it negative.
         v.m_dwValue = 4000000000u;
         return bodytable::RoundTrip(v);
       },
       R"({"bOut":true,"value":4000000000})"},
      {"terminal status",
       [] {
         // The board type is a number in the record and a name in the JSON: 163 becomes "QT-163".
         // The loss flags are a plain array whose length comes from the count, so a count of 2
         // with slot 0 set gives `[true,false]`, including the slot that was not set.
         TRtcTerStatusInd s{};
         s.m_tStatus.m_tLabel = {1, 5};
         s.m_tStatus.m_emBoardType = 163;
         s.m_tStatus.m_dwEncVol = 10;
         s.m_tStatus.m_dwDecVol = 20;
         s.m_tStatus.m_bMute = 1;
         bodytable::Set(s.m_achMac, "00:11:22:33:44:55");
         bodytable::Set(s.m_achSerialNo, "SN-1");
         s.m_byVideoLoseNum = 2;
         s.m_abVideoLose[0] = 1;
         return bodytable::RoundTrip(s);
       },
       R"({"bvideolose":[true,false],"mac":"00:11:22:33:44:55","mtstatus":{"bmute":true,"boardtype":"QT-163",)"
       R"("bquiet":false,"decvol":20,"encvol":10,"label":{"mcu":1,"mt":5}},"serialno":"SN-1"})"},
      {"terminal status list",
       [] {
         // The second entry has no board type. Its zero is written as "unknown", and since a name
         // outside the table reads back as 0, the entry survives the round trip.
         TRtcTerStatusList l{};
         l.m_bEnd = 1;
         l.m_wNum = 2;
         l.m_atStatus[0].m_tLabel = {1, 2};
         l.m_atStatus[0].m_emBoardType = 177;
         l.m_atStatus[0].m_bQuiet = 1;
         l.m_atStatus[1].m_tLabel = {1, 3};
         l.m_atStatus[1].m_dwEncVol = 3;
         return bodytable::RoundTrip(l);
       },
       R"({"bEnd":true,"mtstatus":[{"bmute":false,"boardtype":"QT-177","bquiet":true,"decvol":0,"encvol":0,)"
       R"("label":{"mcu":1,"mt":2}},{"bmute":false,"boardtype":"unknown","bquiet":false,"decvol":0,"encvol":3,)"
       R"("label":{"mcu":1,"mt":3}}]})"},
      {"speaker",
       [] {
         TRtcSpeakerInd s{};
         s.m_tLabel = {1, 9};
         bodytable::Set(s.m_achStreamId, "s-9");
         return bodytable::RoundTrip(s);
       },
       R"({"label":{"mcu":1,"mt":9},"streamid":"s-9"})"},
      {"see the broadcast",
       [] {
         TRtcSeeBroadcast b{};
         b.m_bTurnOn = 1;
         b.m_bForce = 1;
         b.m_tLabel = {2, 3};
         bodytable::Set(b.m_achStreamId, "vmp");
         return bodytable::RoundTrip(b);
       },
       R"({"bforce":true,"bturnon":true,"label":{"mcu":2,"mt":3},"streamid":"vmp"})"},
      {"camera message: only its type, as cemtype",
       [] {
         // The value 9 in the action, argument and timeout fields is a marker: with the message
         // flag set, none of them may show up in the text. The designated initialisers must follow
         // the declaration order of the struct, or the code does not compile.
         return bodytable::Data(
             MemberFecc({.m_bCmeMsg = 1, .m_byCmeType = 4, .m_byAction = 9, .m_byArgument = 9, .m_byTimeout = 9}));
       },
       R"({"dstlabel":{"mcu":1,"mt":3},"fecc":{"bcmemsg":true,"cemtype":4},"srclabel":{"mcu":1,"mt":2}})"},
      {"camera action: action, timeout and argument",
       [] {
         // The reverse of the case above: the flag is 0, so the type 9 must stay out while the
         // other three are written. The timeout of 255 is the top of an unsigned byte and must
         // come out as 255, not as a negative number.
         return bodytable::Data(
             MemberFecc({.m_bCmeMsg = 0, .m_byCmeType = 9, .m_byAction = 2, .m_byArgument = 3, .m_byTimeout = 255}));
       },
       R"({"dstlabel":{"mcu":1,"mt":3},"fecc":{"action":2,"argument":3,"bcmemsg":false,"timeout":255},)"
       R"("srclabel":{"mcu":1,"mt":2}})"},
      {"terminal information requests",
       [] {
         // Entry 0 relies on the fresh use-label flag of 1, so its SSRC 99 is left out. Entry 1
         // clears the flag, so its label 5-5 is left out and SSRC 77 is written. Filling both
         // fields in both entries shows that the flag makes the choice, not whether a field is
         // empty.
         TRtcTermInfoCmdList l{};
         l.m_wNum = 2;
         l.m_atCmd[0].m_tLabel = {1, 2};
         l.m_atCmd[0].m_dwSsrc = 99;
         bodytable::Set(l.m_atCmd[0].m_achStreamId, "a");
         l.m_atCmd[1].m_bUseLabel = 0;
         l.m_atCmd[1].m_tLabel = {5, 5};
         l.m_atCmd[1].m_dwSsrc = 77;
         bodytable::Set(l.m_atCmd[1].m_achStreamId, "b");
         return bodytable::Data(l);
       },
       R"({"term_info_cmd":[{"label":{"mcu":1,"mt":2},"streamid":"a","use_label":true},)"
       R"({"ssrc":77,"streamid":"b","use_label":false}]})"},
      {"terminal information errors",
       [] {
         // The same choice between label and SSRC as for the requests, but each entry sets just
         // the field its flag selects, so nothing is lost and the record can make the round trip.
         // The error code is written in either form, and -2 shows that it is signed.
         TRtcTermInfoErrorList l{};
         l.m_wNum = 2;
         l.m_atError[0].m_tLabel = {1, 2};
         l.m_atError[0].m_nErrorCode = -2;
         bodytable::Set(l.m_atError[0].m_achStreamId, "a");
         l.m_atError[1].m_bUseLabel = 0;
         l.m_atError[1].m_dwSsrc = 77;
         l.m_atError[1].m_nErrorCode = 3;
         return bodytable::RoundTrip(l);
       },
       R"({"term_info_error":[{"errorcode":-2,"label":{"mcu":1,"mt":2},"streamid":"a","use_label":true},)"
       R"({"errorcode":3,"ssrc":77,"streamid":"","use_label":false}]})"},
      {"chime-in status",
       [] {
         TRtcChimeInStatus c{};
         c.m_byStatus = 2;
         return bodytable::RoundTrip(c);
       },
       R"({"chime_in_status":2})"},
      {"terminals and streams, empty", [] { return bodytable::RoundTrip(TRtcTermInfoNotify{}); },
       R"({"stream_info_notify":[],"term_info_notify":[]})"},
  };
  // The case name is added to the failure message, since a failure inside this loop would
  // otherwise not say which body it came from.
  for (const bodytable::JsonCase& c : cases) EXPECT_EQ(c.data(), c.expected) << c.name;
}

// The mapping is not symmetric. Values 1 and 2 have texts of their own, while every other value
// tried is sent as "error", and "error" reads back as 0. A record holding 5 therefore returns as 0
// after a trip through JSON.
TEST(BodyMember, ResultTextsBothWays) {
  const struct {
    int32_t value;
    const char* text;
  } sent[] = {{1, "granted"}, {2, "denied"}, {0, "error"}, {3, "error"}, {5, "error"}, {-1, "error"}};
  for (const auto& s : sent) {
    TRtcApplyResult r{};
    r.m_emResult = s.value;
    EXPECT_EQ(bodytable::Data(r), std::string("{\"result\":\"") + s.text + "\"}") << s.value;
  }
  const struct {
    const char* data;
    int32_t value;
  } received[] = {
      {R"({"result":"granted"})", 1}, {R"({"result":"denied"})", 2},  {R"({"result":"error"})", 0},
      {R"({"result":"Granted"})", 0}, {R"({"result":"success"})", 0}, {R"({"result":""})", 0},
      {"{}", 0},
  };
  // Names are matched exactly, including case: "Granted" gives 0, the same as an unknown name, an
  // empty text or a missing key. A receiver cannot tell these apart from a real "error".
  for (const auto& r : received) EXPECT_EQ(bodytable::Parse<TRtcApplyResult>(r.data).m_emResult, r.value) << r.data;
}

TEST(BodyMember, TerminalListStatusAndLeftReasonAsReceived) {
  // All the keys of a disconnected terminal are present here, and the number of entries is taken
  // from the length of the array, as the JSON carries no count of its own.
  const TRtcTerminalList left = bodytable::Parse<TRtcTerminalList>(
      R"({"bEnd":true,"status":"disconnected","left_reason":3,"terminfo":[{"label":{"mcu":1,"mt":4},"e164":"5550004"}]})");
  EXPECT_EQ(left.m_bEnd, 1);
  EXPECT_EQ(left.m_emStatus, emRtcMemberDisconnected);
  EXPECT_EQ(left.m_emLeftReason, 3);
  ASSERT_EQ(left.m_wListCount, 1);
  EXPECT_EQ(left.m_atTermInfo[0].m_tLabel.m_wMtNo, 4);
  EXPECT_STREQ(left.m_atTermInfo[0].m_achE164, "5550004");

  // The reason is read whenever it is there as an integer.
  const TRtcTerminalList connected = bodytable::Parse<TRtcTerminalList>(R"({"status":"connected","left_reason":5})");
  EXPECT_EQ(connected.m_emStatus, emRtcMemberConnected);
  EXPECT_EQ(connected.m_emLeftReason, 5);

  // A name outside the table reads as 0; no list means no entries.
  const TRtcTerminalList other = bodytable::Parse<TRtcTerminalList>(R"({"status":"unknown","left_reason":2.0})");
  EXPECT_EQ(other.m_emStatus, 0);
  EXPECT_EQ(other.m_emLeftReason, 2);
  EXPECT_EQ(other.m_wListCount, 0);
  // Status names are case-sensitive, so "Connected" is outside the table.
  EXPECT_EQ(bodytable::Parse<TRtcTerminalList>(R"({"status":"Connected"})").m_emStatus, 0);
}

// ---------------------------------------------------------------- flags that select keys

TEST(BodyMember, CameraCommandReadsTheKeysItsFlagSelects) {
  // All the command's keys are present at once, and the flag picks among them. With the flag true
  // the type 4 is stored, while action, argument and timeout stay 0 although the JSON gives 1, 2
  // and 3.
  const TRtcFeccMsg typed = bodytable::Parse<TRtcFeccMsg>(
      R"({"fecc":{"bcmemsg":true,"cmetype":4,"action":1,"argument":2,"timeout":3},"srclabel":{"mcu":1,"mt":2},"dstlabel":{"mcu":1,"mt":3}})");
  EXPECT_EQ(typed.m_tFecc.m_bCmeMsg, 1);
  EXPECT_EQ(typed.m_tFecc.m_byCmeType, 4);
  EXPECT_EQ(typed.m_tFecc.m_byAction, 0);
  EXPECT_EQ(typed.m_tFecc.m_byArgument, 0);
  EXPECT_EQ(typed.m_tFecc.m_byTimeout, 0);
  EXPECT_EQ(typed.m_tSrcLabel.m_wMtNo, 2);
  EXPECT_EQ(typed.m_tDstLabel.m_wMtNo, 3);

  // The key it is sent under is not the one it is read from.
  const TRtcFeccMsg sentKey = bodytable::Parse<TRtcFeccMsg>(R"({"fecc":{"bcmemsg":true,"cemtype":4}})");
  EXPECT_EQ(sentKey.m_tFecc.m_bCmeMsg, 1);
  EXPECT_EQ(sentKey.m_tFecc.m_byCmeType, 0);

  // The same values with the flag false: now the three action fields are stored and the type stays
  // 0.
  const TRtcFeccMsg action =
      bodytable::Parse<TRtcFeccMsg>(R"({"fecc":{"bcmemsg":false,"cmetype":4,"action":1,"argument":2,"timeout":3}})");
  EXPECT_EQ(action.m_tFecc.m_byCmeType, 0);
  EXPECT_EQ(action.m_tFecc.m_byAction, 1);
  EXPECT_EQ(action.m_tFecc.m_byArgument, 2);
  EXPECT_EQ(action.m_tFecc.m_byTimeout, 3);

  // Without the flag the command is an action.
  const TRtcFeccMsg noFlag = bodytable::Parse<TRtcFeccMsg>(R"({"fecc":{"cmetype":4,"action":6}})");
  EXPECT_EQ(noFlag.m_tFecc.m_bCmeMsg, 0);
  EXPECT_EQ(noFlag.m_tFecc.m_byCmeType, 0);
  EXPECT_EQ(noFlag.m_tFecc.m_byAction, 6);
}

TEST(BodyMember, TerminalInformationEntriesReadLabelOrSsrcByTheirFlag) {
  // Entry 0 has no flag and falls back to the fresh value of 1, so its label is read and its SSRC
  // 5 is ignored. Entry 1 turns the flag off, so SSRC 6 is read and the terminal number stays 0
  // despite the 3 in the JSON. Entry 2 states the default outright and behaves like entry 0.
  const TRtcTermInfoCmdList cmds = bodytable::Parse<TRtcTermInfoCmdList>(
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

  // Error entries follow the same flag. The error code and the stream id lie outside the choice:
  // they are read with a label and with an SSRC alike.
  const TRtcTermInfoErrorList errors = bodytable::Parse<TRtcTermInfoErrorList>(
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
  // Four flags arrive and three fit. The stored count is cut along with the array, so code that
  // loops up to the count stays inside it.
  const TRtcTerStatusInd four = bodytable::Parse<TRtcTerStatusInd>(R"({"bvideolose":[true,false,true,true]})");
  EXPECT_EQ(four.m_byVideoLoseNum, 3);
  EXPECT_EQ(four.m_abVideoLose[0], 1);
  EXPECT_EQ(four.m_abVideoLose[1], 0);
  EXPECT_EQ(four.m_abVideoLose[2], 1);

  // An element of another kind keeps its slot; the count is the length.
  TRtcTerStatusInd kept{};
  // Both slots are set to 1 beforehand and the record is parsed into directly, because a fresh
  // record could not show the difference between a slot that was left alone and one that was set
  // to 0. Neither the number 1 nor null is a boolean, so both slots keep their 1, yet the count
  // becomes 2.
  kept.m_abVideoLose[0] = 1;
  kept.m_abVideoLose[1] = 1;
  ASSERT_TRUE(RtcParseBody(bodytable::Wrap(R"({"bvideolose":[1,null]})"), kept));
  EXPECT_EQ(kept.m_byVideoLoseNum, 2);
  EXPECT_EQ(kept.m_abVideoLose[0], 1);
  EXPECT_EQ(kept.m_abVideoLose[1], 1);

  EXPECT_EQ(bodytable::Parse<TRtcTerStatusInd>("{}").m_byVideoLoseNum, 0);

  // A count of 4 is more than the array holds. The writer has to cut it to 3, or it would read
  // past the last slot.
  TRtcTerStatusInd sent{};
  sent.m_byVideoLoseNum = 4;
  sent.m_abVideoLose[2] = 1;
  EXPECT_EQ(bodytable::SentCount(sent, "bvideolose"), 3);
  const TRtcTerStatusInd board = bodytable::Parse<TRtcTerStatusInd>(
      R"({"mtstatus":{"boardtype":"QT-170","label":{"mcu":1,"mt":8},"encvol":5,"decvol":6,"bmute":true,"bquiet":true}})");
  EXPECT_EQ(board.m_tStatus.m_emBoardType, 170);
  EXPECT_EQ(board.m_tStatus.m_tLabel.m_wMtNo, 8);
  EXPECT_EQ(board.m_tStatus.m_dwEncVol, 5u);
  EXPECT_EQ(board.m_tStatus.m_dwDecVol, 6u);
  EXPECT_EQ(board.m_tStatus.m_bMute, 1);
  EXPECT_EQ(board.m_tStatus.m_bQuiet, 1);
  // A board name outside the table gives 0, the value that is written as "unknown".
  EXPECT_EQ(bodytable::Parse<TRtcTerStatusInd>(R"({"mtstatus":{"boardtype":"QT-999"}})").m_tStatus.m_emBoardType, 0);
}

// ---------------------------------------------------------------- fresh records and defaults

TEST(BodyMember, FreshRecordsHoldTheirDefaults) {
  // Several of these defaults are not zero, so a record must be created with its initialisers and
  // not merely zero-filled. A cleared terminal control, for instance, would mean off and not from
  // the chair, whereas a fresh one means on and from the chair.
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
  // The last slot is checked because a default has to reach the whole array. Entries read without
  // a flag depend on it, wherever they stand in the list.
  EXPECT_EQ(TRtcTermInfoCmdList{}.m_atCmd[kRtcMaxTermInfoNum - 1].m_bUseLabel, 1);
}

// Parsing writes the keys it finds and leaves the other fields alone, so the outcome for a short
// body depends on the defaults of the fresh record it is read into.
TEST(BodyMember, AbsentKeysKeepTheFreshValues) {
  const TRtcTerCtrl mute = bodytable::Parse<TRtcTerCtrl>(R"({"label":{"mcu":1,"mt":6}})");
  EXPECT_EQ(mute.m_tLabel.m_wMcuNo, 1);
  EXPECT_EQ(mute.m_tLabel.m_wMtNo, 6);
  EXPECT_EQ(mute.m_bTurnOn, 1);
  EXPECT_EQ(mute.m_bForbid, 0);
  EXPECT_EQ(mute.m_bChairCmd, 1);
  // An explicit false must replace a default of 1. This separates a key sent as false from a key
  // that is absent.
  const TRtcTerCtrl off = bodytable::Parse<TRtcTerCtrl>(R"({"bturnon":false,"bforbid":true,"bchaircmd":false})");
  EXPECT_EQ(off.m_bTurnOn, 0);
  EXPECT_EQ(off.m_bForbid, 1);
  EXPECT_EQ(off.m_bChairCmd, 0);

  // The address family follows from the text: "fe80::2" switches the fresh IPv4 address to IPv6
  // and puts 2 in the last of the 16 bytes. The reason is absent and stays 4.
  const TRtcInviteError error = bodytable::Parse<TRtcInviteError>(R"({"addr":{"ip":"fe80::2","port":5061},"name":"x"})");
  EXPECT_EQ(error.m_nReason, 4);
  EXPECT_EQ(error.m_tAddr.nFamily, kRtcAddrFamilyV6);
  EXPECT_EQ(error.m_tAddr.abyAddr[15], 2);
  EXPECT_EQ(error.m_tAddr.wPort, 5061);
  // A null in place of the data counts as data without keys and leaves the defaults, unlike an
  // array or a text there, which is refused.
  EXPECT_EQ(bodytable::Parse<TRtcInviteError>("null").m_nReason, 4);

  // Defaults hold inside list entries too: an invitation by number alone still has an IPv4 address
  // family, not an unset one.
  const TRtcInviteList invites = bodytable::Parse<TRtcInviteList>(R"({"inviteinfo":[{"name":"5550001"}]})");
  ASSERT_EQ(invites.m_wNum, 1);
  EXPECT_EQ(invites.m_atInvite[0].m_tAddr.nFamily, kRtcAddrFamilyV4);
  EXPECT_STREQ(invites.m_atInvite[0].m_achName, "5550001");
}

// ---------------------------------------------------------------- capacities and widths

TEST(BodyMember, ReceivedListsAreCutToTheirCapacity) {
  // Each generated element carries its own index as terminal number. Finding 63 in slot 63 then
  // proves that the first 64 elements were kept in order and that the surplus was dropped from the
  // end. The other lists whose entries have a label reuse this generator.
  const auto terminal = [](int i) { return "{\"label\":" + bodytable::LabelJson(1, i) + "}"; };
  // The lengths are one past the capacity, where an off-by-one shows, and further beyond it. The
  // expected 64 is written as a literal so that a change to the constant fails the test instead of
  // passing unnoticed.
  for (int n : {kRtcMaxTermInfoNum + 1, 70}) {
    const TRtcTerminalList l = bodytable::Parse<TRtcTerminalList>("{\"terminfo\":" + bodytable::Array(n, terminal) + "}");
    EXPECT_EQ(l.m_wListCount, 64) << n;
    EXPECT_EQ(l.m_atTermInfo[63].m_tLabel.m_wMtNo, 63) << n;
  }
  // Invitations have no label, so the bitrate serves as the index marker: slot 31 must hold 31.
  for (int n : {kRtcMaxInviteNum + 1, 33}) {
    const TRtcInviteList l = bodytable::Parse<TRtcInviteList>(
        "{\"inviteinfo\":" + bodytable::Array(n, [](int i) { return "{\"bitrate\":" + std::to_string(i) + "}"; }) + "}");
    EXPECT_EQ(l.m_wNum, 32);
    EXPECT_EQ(l.m_atInvite[31].m_dwBitrate, 31u);
  }
  const TRtcTerStatusList statuses =
      bodytable::Parse<TRtcTerStatusList>("{\"mtstatus\":" + bodytable::Array(kRtcMaxTerStatusNum + 1, terminal) + "}");
  EXPECT_EQ(statuses.m_wNum, 64);
  EXPECT_EQ(statuses.m_atStatus[63].m_tLabel.m_wMtNo, 63);
  const TRtcTermInfoCmdList cmds =
      bodytable::Parse<TRtcTermInfoCmdList>("{\"term_info_cmd\":" + bodytable::Array(kRtcMaxTermInfoNum + 1, terminal) + "}");
  EXPECT_EQ(cmds.m_wNum, 64);
  EXPECT_EQ(cmds.m_atCmd[63].m_tLabel.m_wMtNo, 63);
  const TRtcTermInfoErrorList errors =
      bodytable::Parse<TRtcTermInfoErrorList>("{\"term_info_error\":" + bodytable::Array(kRtcMaxTermInfoNum + 1, terminal) + "}");
  EXPECT_EQ(errors.m_wNum, 64);
  // Both lists are too long in the same body, and each has to be cut by its own capacity, with its
  // own count.
  const TRtcTermInfoNotify notify = bodytable::Parse<TRtcTermInfoNotify>(
      "{\"term_info_notify\":" + bodytable::Array(kRtcMaxTermInfoNum + 1, terminal) +
      ",\"stream_info_notify\":" + bodytable::Array(kRtcMaxStreamDescNum + 1, terminal) + "}");
  EXPECT_EQ(notify.m_wTermNum, 64);
  EXPECT_EQ(notify.m_wStreamNum, 64);
  EXPECT_EQ(notify.m_atStream[63].m_tLabel.m_wMtNo, 63);
}

// A count one above the capacity refers to an entry that does not exist. The writer must limit the
// loop itself and not trust the field, or it would read beyond the array.
TEST(BodyMember, SentListsAreCutToTheirCapacity) {
  EXPECT_EQ(MemberSentCountOf(&TRtcTerminalList::m_wListCount, kRtcMaxTermInfoNum + 1, "terminfo"), 64);
  EXPECT_EQ(MemberSentCountOf(&TRtcInviteList::m_wNum, kRtcMaxInviteNum + 1, "inviteinfo"), 32);
  EXPECT_EQ(MemberSentCountOf(&TRtcTerStatusList::m_wNum, kRtcMaxTerStatusNum + 1, "mtstatus"), 64);
  EXPECT_EQ(MemberSentCountOf(&TRtcTermInfoCmdList::m_wNum, kRtcMaxTermInfoNum + 1, "term_info_cmd"), 64);
  EXPECT_EQ(MemberSentCountOf(&TRtcTermInfoErrorList::m_wNum, kRtcMaxTermInfoNum + 1, "term_info_error"), 64);
  TRtcTermInfoNotify notify{};
  // One list is too long and the other is short, which shows that the two counts are applied
  // separately: 64 terminals go out beside 2 streams. The stream count is then raised as well, to
  // test its own limit.
  notify.m_wTermNum = kRtcMaxTermInfoNum + 1;
  notify.m_wStreamNum = 2;
  EXPECT_EQ(bodytable::SentCount(notify, "term_info_notify"), 64);
  EXPECT_EQ(bodytable::SentCount(notify, "stream_info_notify"), 2);
  notify.m_wStreamNum = kRtcMaxStreamDescNum + 1;
  EXPECT_EQ(bodytable::SentCount(notify, "stream_info_notify"), 64);
}

TEST(BodyMember, TermInfoNotifyCarriesTerminalsAndStreams) {
  // Stream 0 is counted but left fresh, and the data is in stream 1. An entry with nothing set
  // must still be sent, or stream 1 would move to the front when read back.
  TRtcTermInfoNotify n{};
  n.m_wTermNum = 1;
  n.m_atTermInfo[0] = MemberTermInfo(7, "5550007");
  n.m_wStreamNum = 2;
  n.m_atStream[1].m_tLabel = {1, 7};
  bodytable::Set(n.m_atStream[1].m_achStreamId, "s-7");
  n.m_atStream[1].m_emMediaType = emRtcMediaVideo;
  (void)bodytable::RoundTrip(n);
  // The record is parsed again into a local one so that single fields can be checked, including
  // the media type and the position of the second stream.
  TRtcTermInfoNotify back{};
  ASSERT_TRUE(RtcParseBody(bodytable::Build(n), back));
  EXPECT_EQ(back.m_wTermNum, 1);
  EXPECT_STREQ(back.m_atTermInfo[0].m_achE164, "5550007");
  EXPECT_EQ(back.m_wStreamNum, 2);
  EXPECT_STREQ(back.m_atStream[1].m_achStreamId, "s-7");
  EXPECT_EQ(back.m_atStream[1].m_emMediaType, emRtcMediaVideo);
}

TEST(BodyMember, ReceivedTextsAreCutToTheirField) {
  // A case names a field, gives its width and supplies a function that places a text in the JSON
  // and returns what the field then holds. The text is pasted between the quotes without escaping,
  // so it must not contain quotes or backslashes. The widths differ between fields: names use 129,
  // stream ids 128.
  const bodytable::CutCase cases[] = {
      {"inviteinfo name", 129,
       [](const std::string& v) {
         // The field is copied into a string before the function returns, so the result does not
         // point into the parsed record.
         return std::string(bodytable::Parse<TRtcInviteList>("{\"inviteinfo\":[{\"name\":\"" + v + "\"}]}").m_atInvite[0].m_achName);
       }},
      {"invitation error name", 129,
       [](const std::string& v) { return std::string(bodytable::Parse<TRtcInviteError>("{\"name\":\"" + v + "\"}").m_achName); }},
      {"speaker streamid", 128,
       [](const std::string& v) {
         return std::string(bodytable::Parse<TRtcSpeakerInd>("{\"streamid\":\"" + v + "\"}").m_achStreamId);
       }},
      {"mac", 32,
       [](const std::string& v) { return std::string(bodytable::Parse<TRtcTerStatusInd>("{\"mac\":\"" + v + "\"}").m_achMac); }},
      {"serialno", 64,
       [](const std::string& v) {
         return std::string(bodytable::Parse<TRtcTerStatusInd>("{\"serialno\":\"" + v + "\"}").m_achSerialNo);
       }},
      {"see-broadcast streamid", 128,
       [](const std::string& v) {
         return std::string(bodytable::Parse<TRtcSeeBroadcast>("{\"streamid\":\"" + v + "\"}").m_achStreamId);
       }},
      {"term_info_cmd streamid", 128,
       [](const std::string& v) {
         return std::string(
             bodytable::Parse<TRtcTermInfoCmdList>("{\"term_info_cmd\":[{\"streamid\":\"" + v + "\"}]}").m_atCmd[0].m_achStreamId);
       }},
      {"term_info_error streamid", 128,
       [](const std::string& v) {
         return std::string(bodytable::Parse<TRtcTermInfoErrorList>("{\"term_info_error\":[{\"streamid\":\"" + v + "\"}]}")
                                .m_atError[0]
                                .m_achStreamId);
       }},
  };
  for (const bodytable::CutCase& c : cases) bodytable::ExpectCut(c);
}

TEST(BodyMember, NumbersFollowTheFieldWidth) {
  // A number too large for a byte keeps its low eight bits: 300 - 256 = 44. A negative number for
  // an unsigned field becomes 0 and does not wrap to 255.
  EXPECT_EQ(bodytable::Parse<TRtcChimeInStatus>(R"({"chime_in_status":300})").m_byStatus, 44);
  EXPECT_EQ(bodytable::Parse<TRtcChimeInStatus>(R"({"chime_in_status":-1})").m_byStatus, 0);
  // 263 - 256 = 7. No flag is needed to reach the action, because a command without one is read as
  // an action.
  EXPECT_EQ(bodytable::Parse<TRtcFeccMsg>(R"({"fecc":{"action":263}})").m_tFecc.m_byAction, 7);
  // The largest 32-bit value passes unchanged, while a negative volume gives 0, as with the byte
  // above.
  EXPECT_EQ(bodytable::Parse<TRtcAudioVolume>(R"({"value":4294967295})").m_dwValue, 4294967295u);
  EXPECT_EQ(bodytable::Parse<TRtcAudioVolume>(R"({"value":-5})").m_dwValue, 0u);
  // 4294967295 does not fit a signed 32-bit field. It is not wrapped to -1; the reason keeps its
  // default of 4, as if the key were absent. A negative value that does fit, such as -2 below, is
  // stored as it is.
  EXPECT_EQ(bodytable::Parse<TRtcInviteError>(R"({"reason":4294967295})").m_nReason, 4);
  EXPECT_EQ(bodytable::Parse<TRtcTerminalList>(R"({"left_reason":-2})").m_emLeftReason, -2);
}

// ---------------------------------------------------------------- bodies that cannot be read

TEST_F(BodyMemberLog, ATextThatIsNotABodyLeavesTheRecord) {
  // The texts fail at different depths: no JSON at all, an object cut off before its closing
  // braces, an array at the top level, and data that is an array or a string. The cut-off one
  // contains a readable key, `bEnd`, which must not reach the record either.
  const std::vector<std::string> texts = {"not json", "{\"msgid\":\"m\",\"data\":{\"bEnd\":true", "[1]",
                                          "{\"msgid\":\"m\",\"data\":[1]}", "{\"msgid\":\"m\",\"data\":\"x\"}"};
  // Each function puts a mark into its record before the parse, and the mark differs from the
  // fresh value. This exposes a reader that resets the record on failure: the invitation error
  // holds 9 and not its default 4, so falling back to the default would be noticed.
  const bodytable::RefusedCase cases[] = {
      bodytable::Refused<TRtcTerminalList>("terminal list",
                                           [](TRtcTerminalList& r) {
                                             r.m_emStatus = 1;
                                             r.m_wListCount = 1;
                                           }),
      bodytable::Refused<TRtcInviteList>("invitations", [](TRtcInviteList& r) { r.m_wNum = 1; }),
      bodytable::Refused<TRtcInviteError>("invitation error", [](TRtcInviteError& r) { r.m_nReason = 9; }),
      bodytable::Refused<TRtcApplyResult>("result", [](TRtcApplyResult& r) { r.m_emResult = 2; }),
      bodytable::Refused<TRtcTerCtrl>("terminal control", [](TRtcTerCtrl& r) { r.m_bForbid = 1; }),
      bodytable::Refused<TRtcAudioVolume>("volume", [](TRtcAudioVolume& r) { r.m_dwValue = 8; }),
      bodytable::Refused<TRtcTerStatusInd>("status", [](TRtcTerStatusInd& r) { bodytable::Set(r.m_achMac, "m"); }),
      bodytable::Refused<TRtcTerStatusList>("status list", [](TRtcTerStatusList& r) { r.m_wNum = 2; }),
      bodytable::Refused<TRtcSpeakerInd>("speaker", [](TRtcSpeakerInd& r) { r.m_tLabel.m_wMtNo = 3; }),
      bodytable::Refused<TRtcSeeBroadcast>("broadcast", [](TRtcSeeBroadcast& r) { r.m_bForce = 1; }),
      bodytable::Refused<TRtcFeccMsg>("camera", [](TRtcFeccMsg& r) { r.m_tFecc.m_byAction = 3; }),
      bodytable::Refused<TRtcTermInfoCmdList>("info requests", [](TRtcTermInfoCmdList& r) { r.m_wNum = 1; }),
      bodytable::Refused<TRtcTermInfoErrorList>("info errors", [](TRtcTermInfoErrorList& r) { r.m_wNum = 1; }),
      bodytable::Refused<TRtcChimeInStatus>("chime-in", [](TRtcChimeInStatus& r) { r.m_byStatus = 1; }),
      bodytable::Refused<TRtcTermInfoNotify>("terminals and streams", [](TRtcTermInfoNotify& r) { r.m_wTermNum = 1; }),
  };
  // Each record type is run against the whole list of texts, so a body added to the table is
  // covered for all these failures at once.
  for (const auto& c : cases) c(texts);
}

// A key with a value of the wrong type must give the same record as a body without that key, and
// the keys beside it must still be read. Most cases therefore carry a second, valid member.
TEST_F(BodyMemberLog, MembersOfAnotherTypeCountAsAbsent) {
  // A case holds the body with the wrong type and the body it must equal. Values are not
  // converted: 0 is not false, so `bturnon` keeps its default of on, and "3" is not a number. A
  // wrong flag falls back to its default and then selects keys as usual: `bcmemsg` of 1 leads to
  // the action keys, and `use_label` of "no" still leads to the label. Array elements differ from
  // keys, as they keep their place: `[5,{...}]` reads as a fresh entry followed by the real one.
  const bodytable::MistypedCase cases[] = {
      bodytable::Mistyped<TRtcTerminalList>("status", R"({"status":2,"bEnd":true})", R"({"bEnd":true})"),
      bodytable::Mistyped<TRtcTerminalList>("left_reason", R"({"left_reason":"3","bEnd":true})", R"({"bEnd":true})"),
      bodytable::Mistyped<TRtcTerminalList>("terminfo", R"({"terminfo":{"e164":"1"},"bEnd":true})", R"({"bEnd":true})"),
      bodytable::Mistyped<TRtcTerminalList>("terminfo[]", R"({"terminfo":[5,{"e164":"1"}]})", R"({"terminfo":[{},{"e164":"1"}]})"),
      bodytable::Mistyped<TRtcInviteList>("addr", R"({"inviteinfo":[{"addr":"1.2.3.4","name":"n"}]})",
                                          R"({"inviteinfo":[{"name":"n"}]})"),
      bodytable::Mistyped<TRtcInviteError>("reason", R"({"reason":"7","name":"n"})", R"({"name":"n"})"),
      bodytable::Mistyped<TRtcApplyResult>("result", R"({"result":1})", "{}"),
      bodytable::Mistyped<TRtcTerCtrl>("label", R"({"label":[1,2],"bforbid":true})", R"({"bforbid":true})"),
      bodytable::Mistyped<TRtcTerCtrl>("bturnon", R"({"bturnon":0,"bforbid":true})", R"({"bforbid":true})"),
      bodytable::Mistyped<TRtcAudioVolume>("value", R"({"value":"5","bOut":true})", R"({"bOut":true})"),
      bodytable::Mistyped<TRtcTerStatusInd>("mtstatus", R"({"mtstatus":[],"mac":"m"})", R"({"mac":"m"})"),
      bodytable::Mistyped<TRtcTerStatusInd>("bvideolose", R"({"bvideolose":true,"mac":"m"})", R"({"mac":"m"})"),
      bodytable::Mistyped<TRtcTerStatusInd>("bvideolose[]", R"({"bvideolose":[1,true]})", R"({"bvideolose":[false,true]})"),
      bodytable::Mistyped<TRtcTerStatusList>("boardtype", R"({"mtstatus":[{"boardtype":160,"encvol":1}]})",
                                             R"({"mtstatus":[{"encvol":1}]})"),
      bodytable::Mistyped<TRtcSpeakerInd>("streamid", R"({"streamid":5,"label":{"mcu":1,"mt":2}})",
                                          R"({"label":{"mcu":1,"mt":2}})"),
      bodytable::Mistyped<TRtcSeeBroadcast>("bforce", R"({"bforce":"yes","bturnon":true})", R"({"bturnon":true})"),
      bodytable::Mistyped<TRtcFeccMsg>("fecc", R"({"fecc":"up","srclabel":{"mcu":1,"mt":2}})", R"({"srclabel":{"mcu":1,"mt":2}})"),
      bodytable::Mistyped<TRtcFeccMsg>("bcmemsg", R"({"fecc":{"bcmemsg":1,"cmetype":4,"action":3}})",
                                       R"({"fecc":{"cmetype":4,"action":3}})"),
      bodytable::Mistyped<TRtcFeccMsg>("dstlabel", R"({"dstlabel":"t","srclabel":{"mcu":1,"mt":2}})",
                                       R"({"srclabel":{"mcu":1,"mt":2}})"),
      bodytable::Mistyped<TRtcTermInfoCmdList>("use_label", R"({"term_info_cmd":[{"use_label":"no","label":{"mcu":1,"mt":2},"ssrc":5}]})",
                                               R"({"term_info_cmd":[{"label":{"mcu":1,"mt":2},"ssrc":5}]})"),
      bodytable::Mistyped<TRtcTermInfoErrorList>("errorcode", R"({"term_info_error":[{"errorcode":"1","streamid":"s"}]})",
                                                 R"({"term_info_error":[{"streamid":"s"}]})"),
      bodytable::Mistyped<TRtcChimeInStatus>("chime_in_status", R"({"chime_in_status":"2"})", "{}"),
      bodytable::Mistyped<TRtcTermInfoNotify>("stream_info_notify", R"({"stream_info_notify":"s","term_info_notify":[{}]})",
                                              R"({"term_info_notify":[{}]})"),
  };
  for (const bodytable::MistypedCase& c : cases) bodytable::ExpectMistypedAbsent(c);
}
