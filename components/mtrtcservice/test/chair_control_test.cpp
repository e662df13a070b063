// Chair, speaker and membership control in a meeting: what each request of
// the terminal service sends the server, what each server notice reports,
// and what malformed input leaves alone.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconvert.h"
#include "frame_log.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::kConf;
using rtcsvctest::RtcEnv;

constexpr uint16_t kChairTestInvite = 21;    // inviteTerminal_req
constexpr uint16_t kChairTestApplyInd = 29;  // applyChair_ind
constexpr uint16_t kChairTestSpecRsp = 31;   // specChair_rsp
constexpr uint16_t kChairTestAssign = 3;     // termnumber_assign

mt::TMtId ChairTestId(uint32_t mcu, uint32_t ter) {
  mt::TMtId id;
  id.set_mcu_id(mcu);
  id.set_ter_id(ter);
  return id;
}

// The bytes are the record's memory image, as a server message carries it, so T must be a plain
// record without pointers or owning members. The length is always sizeof(T), including zero bytes
// and padding.
template <class T>
std::string ChairTestBytes(const T& rec) {
  return std::string(reinterpret_cast<const char*>(&rec), sizeof(T));
}

// A meeting: connected, number (1, 2) assigned, every peer's inbox empty.
class ChairControl : public ::testing::Test {
 protected:
  // The call must be connected before a number can be assigned to it. Settle() then removes what
  // both steps caused, so a test sees only its own messages.
  void SetUp() override {
    env.Connect();
    env.Assign(1, 2);
    Settle();
  }

  // Pending work runs first. Clearing before it would let late messages of the setup land in the
  // emptied inboxes and be taken for results of the test.
  void Settle() {
    env.Run();
    env.Svc().Clear();
    env.Mp().Clear();
    env.Adp().ClearCalls();
  }

  // A server message as the adapter binding posts it: the call's handles,
  // then the record's bytes.
  void Server(std::string_view name, const std::string& bytes, int hCall = -2) {
    mt::TStackHandle handle;
    // The default -2 stands for the handle of the current call, read when the message is built.
    // Any other value is sent as it is, which lets a test address a different call.
    handle.set_call(hCall == -2 ? env.CallHandle() : hCall);
    handle.set_app_call(env.Call()->AppCallHandle());
    mt::TBytes record;
    // Empty bytes still make a body of type TBytes. The service treats such an empty record
    // differently from a message without a record, which it drops.
    record.set_value(bytes);
    env.PostToService(rtcsvctest::Msg(name, {&handle, &record}));
  }

  // The only conference message the service sent, of that type.
  rtcsvctest::AdpCall OnlySend(uint16_t type) {
    // No type is given to the filter, so an extra conference message of another type fails the
    // count as well.
    const auto sent = env.Adp().Sends(kConf);
    EXPECT_EQ(sent.size(), 1u);
    // The checks above do not stop the test, so an empty list has to be caught before it is
    // indexed. The caller then gets a default call.
    if (sent.empty()) return {};
    EXPECT_EQ(sent[0].type, type);
    EXPECT_EQ(sent[0].handle, env.CallHandle());
    return sent[0];
  }

  RtcEnv env;
};

TEST_F(ChairControl, RequestsSendTheirConferenceMessage) {
  struct Row {
    const char* request;
    bool withId;  // body 0: TMtId (0x10005, 0x20007); else no body
    uint16_t type;
  };
  // Both broadcast requests end in the same message 47. Requests that name a terminal carry a
  // label, the others carry no bytes at all.
  constexpr Row kRows[] = {
      {ev::Ev_Mtpa_MakeMeChair_Req, false, 27},      // applyChair_req
      {ev::Ev_Mtpa_WithdrawChair_Cmd, false, 32},    // cancelChair_ind
      {ev::Ev_Mtpa_ChairTransfer_Req, true, 30},     // specChair_req
      {ev::Ev_Mtpa_Broadcast_Req, true, 47},         // specSpeaker_req
      {ev::Ev_Mtpa_Broadcast_Cmd, true, 47},         // specSpeaker_req
      {ev::Ev_Mtpa_CancelBroadcast_Cmd, false, 50},  // cancelSpeaker_cmd
      {ev::Ev_Mtpa_ApplyMcSpeak_Req, false, 44},     // applySpeaker_req
      {ev::Ev_Mtpa_DropTer_Cmd, true, 23},           // dropTerminal
      {ev::Ev_Mtpa_EndConf_Cmd, false, 26},          // dropConference
  };
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/chair.log");
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.request);
    // Only the low 16 bits of the schema's numbers travel.
    const mt::TMtId id = ChairTestId(0x10005, 0x20007);
    env.Svc().Send(row.withId ? rtcsvctest::Msg(row.request, {&id}) : rtcsvctest::Msg(row.request));
    env.Run();
    const rtcsvctest::AdpCall sent = OnlySend(row.type);
    if (row.withId) {
      // The size is asserted first because As reads the bytes as a whole label.
      ASSERT_EQ(sent.bytes.size(), sizeof(TRtcLabel));
      // The label's fields are 16 bits wide: 0x10005 leaves 5 and 0x20007 leaves 7.
      const TRtcLabel label = sent.As<TRtcLabel>();
      EXPECT_EQ(label.m_wMcuNo, 5);
      EXPECT_EQ(label.m_wMtNo, 7);
    } else {
      EXPECT_TRUE(sent.bytes.empty());
    }
    // Sending a request reports nothing to the terminal service by itself; a report follows only
    // when the server answers.
    env.Svc().ExpectNothingElse();
    // OnlySend counts everything recorded so far, so without this the second row would already see
    // two messages.
    env.Adp().ClearCalls();
  }
  const std::string text = log.Finish();
  // The log shows the numbers after the cut to 16 bits, 5 and 7, not those of the request.
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::OnDropTerCmd] mcu_id: 5, ter_id: 7 "), 1u) << text;
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ChairControl, LabelRequestsWithoutTheirTerminalSendNothing) {
  constexpr const char* kRequests[] = {ev::Ev_Mtpa_ChairTransfer_Req, ev::Ev_Mtpa_Broadcast_Req,
                                       ev::Ev_Mtpa_Broadcast_Cmd, ev::Ev_Mtpa_DropTer_Cmd};
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/chair.log");
  for (const char* request : kRequests) {
    SCOPED_TRACE(request);
    env.Svc().Send(request);                    // no body
    env.Svc().Send(request, mtpbtest::U32(5));  // a body of another type
    env.Run();
    EXPECT_TRUE(env.Adp().Sends(kConf).empty());
  }
  env.Svc().ExpectNothingElse();
  const std::string text = log.Finish();
  // Four requests are each sent twice, once without a body and once with a wrong one, and each of
  // them logs one line: 4 * 2 = 8.
  EXPECT_EQ(rtcsvctest::FrameCount(text, "body 0 is not TMtId, dropped"), 8u) << text;
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(ChairControl, ChairAppliedAndGranted) {
  env.Svc().Send(ev::Ev_Mtpa_MakeMeChair_Req);
  env.Run();
  (void)OnlySend(27);  // applyChair_req
  TRtcApplyResult granted{};
  // 1 is the one value that counts as granted. The request before only went out to the server, and
  // this record is what triggers the reply.
  granted.m_emResult = 1;
  Server(ev::Ev_Rtc_MakeMeChair_Rsp, ChairTestBytes(granted));
  env.Svc().Expect(ev::Ev_Mtpa_MakeMeChair_Rsp).With(mtpbtest::Bool(true)).WithBodyCount(1);
}

TEST_F(ChairControl, ResultsAreGrantedOnlyForOne) {
  struct Row {
    int32_t result;  // 1 "granted", 2 "denied", any other "error"
    bool granted;
  };
  constexpr Row kRows[] = {{1, true}, {2, false}, {3, false}, {0, false}, {-1, false}};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.result);
    TRtcApplyResult rec{};
    rec.m_emResult = row.result;
    // Chair and speaker answers use the same record, so one record serves both notices and each
    // must give the same verdict.
    Server(ev::Ev_Rtc_MakeMeChair_Rsp, ChairTestBytes(rec));
    Server(ev::Ev_Rtc_Broadcast_Rsp, ChairTestBytes(rec));
    env.Svc().Expect(ev::Ev_Mtpa_MakeMeChair_Rsp).With(mtpbtest::Bool(row.granted));
    env.Svc().Expect(ev::Ev_Mtpa_Broadcast_Rsp).With(mtpbtest::Bool(row.granted));
  }
  env.Svc().ExpectNothingElse();
}

// The three notices carry different records, but each report holds only the label as a TMtId. The
// alias and the stream id set below are not passed on, which the body count of 1 confirms.
TEST_F(ChairControl, NoticesReportTheTerminalTheyName) {
  TRtcLabel applicant{3, 9};
  TRtcTermInfo chair{};
  chair.m_tLabel = TRtcLabel{4, 11};
  rtcsvctest::SetText(chair.m_achAlias, "room-b");
  TRtcSpeakerInd speaker{};
  speaker.m_tLabel = TRtcLabel{5, 12};
  rtcsvctest::SetText(speaker.m_achStreamId, "stream-5-12");

  Server(ev::Ev_Rtc_ChairApply_Ntf, ChairTestBytes(applicant));
  env.Svc().Expect(ev::Ev_Mtpa_ChairApply_Ntf).With(ChairTestId(3, 9)).WithBodyCount(1);
  Server(ev::Ev_Rtc_Chair_Ntf, ChairTestBytes(chair));
  env.Svc().Expect(ev::Ev_Mtpa_ChairPos_Rsp).With(ChairTestId(4, 11)).WithBodyCount(1);
  Server(ev::Ev_Rtc_TerApplySpeak_Ntf, ChairTestBytes(speaker));
  env.Svc().Expect(ev::Ev_Mtpa_TerApplySpeak_Ntf).With(ChairTestId(5, 12)).WithBodyCount(1);

  // Through the adapter binding's copy of the records it knows.
  env.UpConf(kChairTestApplyInd, applicant);
  env.Svc().Expect(ev::Ev_Mtpa_ChairApply_Ntf).With(ChairTestId(3, 9));
  env.UpConf(kChairTestSpecRsp, chair);
  env.Svc().Expect(ev::Ev_Mtpa_ChairPos_Rsp).With(ChairTestId(4, 11));
  env.Svc().ExpectNothingElse();
}

TEST_F(ChairControl, NoticesWithoutRecordReportTheirName) {
  struct Row {
    const char* notice;
    const char* report;
  };
  constexpr Row kRows[] = {
      {ev::Ev_Rtc_WithdrawChair_Ntf, ev::Ev_Mtpa_WithdrawChair_Ntf},
      {ev::Ev_Rtc_SeenByAll_Ntf, ev::Ev_Mtpa_SeenByAll_Ntf},
      {ev::Ev_Rtc_CancelSeenByAll_Ntf, ev::Ev_Mtpa_CancelSeenByAll_Ntf},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.notice);
    // The record is present but empty. These notices read nothing from it and are reported without
    // any body.
    Server(row.notice, "");
    env.Svc().Expect(row.report).WithBodyCount(0);
  }
  env.Svc().ExpectNothingElse();
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
}

TEST_F(ChairControl, ConferenceWillEndReportsTheTimeUnchanged) {
  // 0 is a valid time and is still reported. The record holds 32 bits and the report is a TU16;
  // all three values fit, so 600 arrives as 600.
  for (const uint32_t time : {0u, 5u, 600u}) {
    SCOPED_TRACE(time);
    TRtcConfTime rec{};
    rec.m_dwTime = time;
    Server(ev::Ev_Rtc_ConfWillEnd_Ntf, ChairTestBytes(rec));
    env.Svc().Expect(ev::Ev_Mtpa_ConfWillEnd_Ntf).With(mtpbtest::U16(time)).WithBodyCount(1);
  }
}

// A number and an IP address exclude each other in the sent entry. E.164 and dial numbers travel
// as the name with a zero address, while an IP address travels with an empty name, even if the
// request has an alias.
TEST_F(ChairControl, InvitationsSendOneEntry) {
  const std::string longName(200, 'n');
  in6_addr v6{};
  ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::7", &v6), 1);
  struct Row {
    const char* name;
    mt::EmMtAddrType type;
    mt::EmIpAddrType ipType;
    const char* alias;
    const char* ipText;  // IPv4 or IPv6 text of ip_addr
    int secondBody;      // -1 none, 0 TBOOL32 false, 1 TBOOL32 true, 2 TU32 0
    int32_t family;
    std::string sentName;
    bool zeroAddr;
    uint16_t port;
    uint32_t bitrate;
  };
  // The bitrate is 64 only when the second body is a TBOOL32 holding false, meaning audio only. A
  // missing body, true, or a body of another type all leave it 0.
  const Row kRows[] = {
      {"E.164: the number as name, IPv4 zero address", mt::emAddrE164, mt::emIpV4, "0512001", "10.1.2.3", -1, 1,
       "0512001", true, 0, 0},
      {"dial number as E.164", mt::emDialNum, mt::emIpV4, "88001", "10.1.2.3", 1, 1, "88001", true, 0, 0},
      {"long E.164 cut to 128", mt::emAddrE164, mt::emIpV4, longName.c_str(), "", -1, 1, longName.substr(0, 128), true,
       0, 0},
      {"IPv4 address, audio only", mt::emAddrIP, mt::emIpV4, "ignored", "10.1.2.3", 0, 1, "", false, 1720, 64},
      {"IPv6 address, empty name", mt::emAddrIP, mt::emIpV6, "", "2001:db8::7", 1, 5, "", false, 5060, 0},
      {"audio-only body of another type: video", mt::emAddrIP, mt::emIpV4, "", "10.1.2.3", 2, 1, "", false, 1720, 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    mt::TMtAddr addr;
    addr.set_type(row.type);
    addr.set_alias(row.alias);
    addr.mutable_ip_addr()->set_ip_type(row.ipType);
    if (row.ipType == mt::emIpV6) {
      addr.mutable_ip_addr()->set_ip_v6(row.ipText);
    } else {
      addr.mutable_ip_addr()->set_ip(rtcsvctest::NetIp(row.ipText));
    }
    // For port 1720 the request holds 65536 + 1720 = 67256, and the cut to 16 bits gives 1720
    // back.
    addr.mutable_ip_addr()->set_port(0x10000u + row.port);  // low 16 bits travel
    // This is true only for rows with 1. For rows with -1 or 2 the value is built but not sent.
    const mt::TBOOL32 video = mtpbtest::Bool(row.secondBody == 1);
    const mt::TU32 other = mtpbtest::U32(0);
    if (row.secondBody < 0) {
      env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_ChairInviteTer_Req, {&addr}));
    } else if (row.secondBody == 2) {
      // A TU32 of 0 would pass for false if the body's type were not checked, and the entry would
      // then have bitrate 64 instead of 0.
      env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_ChairInviteTer_Req, {&addr, &other}));
    } else {
      env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_ChairInviteTer_Req, {&addr, &video}));
    }
    env.Run();
    const rtcsvctest::AdpCall sent = OnlySend(kChairTestInvite);
    // The record always has its full size, however few entries are used; the count in the list
    // tells how many are valid.
    ASSERT_EQ(sent.bytes.size(), sizeof(TRtcInviteList));
    const auto list = std::make_unique<TRtcInviteList>(sent.As<TRtcInviteList>());
    EXPECT_EQ(list->m_wNum, 1);
    const TRtcInviteInfo& entry = list->m_atInvite[0];
    // The name is read up to its terminator, so the 200-character number must be cut to 128
    // characters and still end with a zero.
    EXPECT_EQ(std::string(entry.m_achName), row.sentName);
    EXPECT_EQ(entry.m_tAddr.nFamily, row.family);
    EXPECT_EQ(entry.m_dwBitrate, row.bitrate);
    const uint8_t zero[16] = {};
    // These rows do give an IP address in the request, and it must not leak into the entry beside
    // the number.
    if (row.zeroAddr) {
      EXPECT_EQ(std::memcmp(entry.m_tAddr.abyAddr, zero, 16), 0);
      EXPECT_EQ(entry.m_tAddr.wPort, 0);
    } else if (row.family == 5) {
      EXPECT_EQ(std::memcmp(entry.m_tAddr.abyAddr, &v6, 16), 0);
      EXPECT_EQ(entry.m_tAddr.wPort, row.port);
    } else {
      const uint32_t ip = rtcsvctest::NetIp(row.ipText);
      EXPECT_EQ(std::memcmp(entry.m_tAddr.abyAddr, &ip, 4), 0);
      EXPECT_EQ(entry.m_tAddr.wPort, row.port);
    }
    // The rest of the list is fresh entries.
    EXPECT_EQ(list->m_atInvite[1].m_tAddr.nFamily, 1);
    EXPECT_EQ(list->m_atInvite[1].m_achName[0], '\0');
    // As in the request test, the next row expects to find exactly one message.
    env.Adp().ClearCalls();
  }
}

TEST_F(ChairControl, InvitationWithoutAddressSendsNothing) {
  env.Svc().Send(ev::Ev_Mtpa_ChairInviteTer_Req);
  // A terminal id is a well-formed body but not an address, so it is refused just like a missing
  // body.
  env.Svc().Send(ev::Ev_Mtpa_ChairInviteTer_Req, ChairTestId(1, 1));
  env.Run();
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
}

// A failed invitation is reported by the number if the record has a name, otherwise by its
// address. The second body is the server's reason translated to the terminal's own numbering.
TEST_F(ChairControl, FailedInvitationReportsAddressAndReason) {
  in6_addr v6{};
  ASSERT_EQ(inet_pton(AF_INET6, "2001:db8::9", &v6), 1);
  struct Row {
    const char* name;
    const char* recName;
    int32_t family;
    int32_t reason;
    uint32_t reported;  // EmMtCallDisReason
  };
  // The rows cover both sides of the known reasons: 36 still has its own translation, while 37, 0
  // and -4 become unknown. A negative number must not be used as an index.
  const Row kRows[] = {
      {"E.164 name, unreachable", "0512001", 1, 1, mt::emDisconnect_Unreachable},
      {"busy", "0512001", 1, 3, mt::emDisconnect_Busy},
      {"join time-out", "0512001", 1, 14, mt::emDisconnect_Joinconftimeout},
      {"peer in conference", "0512001", 1, 36, mt::emDisconnect_PeerInConf},
      {"reason 0: unknown", "0512001", 1, 0, mt::emDisconnect_Unknown},
      {"reason 37: unknown", "0512001", 1, 37, mt::emDisconnect_Unknown},
      {"negative reason: unknown", "0512001", 1, -4, mt::emDisconnect_Unknown},
      {"empty name, IPv6", "", 5, 35, mt::emDisConnect_NotRegedToCallFailed},
      {"empty name, IPv4", "", 1, 4, mt::emDisconnect_Normal},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    TRtcInviteError rec{};
    rtcsvctest::SetText(rec.m_achName, row.recName);
    rec.m_tAddr.nFamily = row.family;
    // The address is filled in even when the record has a name. The expected message for such rows
    // holds only the alias, so the address must be left out.
    if (row.family == 5) {
      std::memcpy(rec.m_tAddr.abyAddr, &v6, 16);
    } else {
      const uint32_t ip = rtcsvctest::NetIp("10.4.5.6");
      std::memcpy(rec.m_tAddr.abyAddr, &ip, 4);
    }
    rec.m_tAddr.wPort = 1720;
    rec.m_nReason = row.reason;
    Server(ev::Ev_Rtc_ChairInviteFailed_Ntf, ChairTestBytes(rec));

    mt::TMtAddr want;
    if (row.recName[0] != '\0') {
      want.set_type(mt::emAddrE164);
      want.set_alias(row.recName);
    } else {
      want.set_type(mt::emAddrIP);
      // The expected address comes from the service's own conversion, which could hide an error
      // shared by both sides. The IPv6 text is therefore also checked against a literal below.
      RtcAddrToNetAddr(rec.m_tAddr, *want.mutable_ip_addr());
      if (row.family == 5) {
        EXPECT_EQ(want.ip_addr().ip_v6(), "2001:db8::9");
      }
    }
    env.Svc().Expect(ev::Ev_Mtpa_ChairInviteFailed_Ntf).With(want).With(mtpbtest::U32(row.reported));
  }
  // A fresh record (an empty one from the server): IPv4, reason 4.
  Server(ev::Ev_Rtc_ChairInviteFailed_Ntf, "");
  mt::TMtAddr fresh;
  fresh.set_type(mt::emAddrIP);
  // A default record supplies the expected address, so the service must start from such a record
  // when the server sends no bytes. Its default reason 4 is reported as normal.
  RtcAddrToNetAddr(TRtcInviteError{}.m_tAddr, *fresh.mutable_ip_addr());
  env.Svc().Expect(ev::Ev_Mtpa_ChairInviteFailed_Ntf).With(fresh).With(mtpbtest::U32(mt::emDisconnect_Normal));
}

TEST_F(ChairControl, MalformedServerMessagesAreDropped) {
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/chair.log");
  constexpr const char* kNotices[] = {
      ev::Ev_Rtc_MakeMeChair_Rsp, ev::Ev_Rtc_ChairApply_Ntf,    ev::Ev_Rtc_Chair_Ntf,
      ev::Ev_Rtc_Broadcast_Rsp,   ev::Ev_Rtc_TerApplySpeak_Ntf, ev::Ev_Rtc_ChairInviteFailed_Ntf,
      ev::Ev_Rtc_ConfWillEnd_Ntf,
  };
  mt::TStackHandle handle;
  // The handles are those of the current call, so the two messages built from them get past the
  // handle check and fail on their record alone.
  handle.set_call(env.CallHandle());
  handle.set_app_call(env.Call()->AppCallHandle());
  for (const char* notice : kNotices) {
    SCOPED_TRACE(notice);
    const mt::TU32 other = mtpbtest::U32(1);
    env.PostToService(rtcsvctest::Msg(notice, {&handle, &other}));  // body 1 of another type
    env.PostToService(rtcsvctest::Msg(notice, {&handle}));          // no record
    // Another call's handle: not this call's message.
    TRtcApplyResult rec{};
    rec.m_emResult = 1;
    // The same result record is used for every notice although most expect another type. That does
    // no harm, as the foreign handle is rejected before the record matters.
    Server(notice, ChairTestBytes(rec), env.CallHandle() + 1);
  }
  env.Svc().ExpectNothingElse();
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
  // The terminal number from SetUp is still in place, so none of the dropped messages touched the
  // conference's label.
  EXPECT_EQ(env.Conf()->LocalLabel().m_wMt, 2);
  const std::string text = log.Finish();
  // Seven notices are each sent with a wrong body and with none, which gives 7 * 2 = 14 lines. The
  // foreign handle adds one line of its own per notice, counted below.
  EXPECT_EQ(rtcsvctest::FrameCount(text, "body 1 is not a record (TBytes), dropped"), 14u) << text;
  EXPECT_EQ(rtcsvctest::FrameCount(text, "call_handle is error, not process"), std::size(kNotices)) << text;
}

TEST_F(ChairControl, EmptyRecordsReportTheDefaults) {
  // The bounded copy prints its complaint to standard output, not to the frame log, so the output
  // is captured around both messages.
  testing::internal::CaptureStdout();
  Server(ev::Ev_Rtc_ChairApply_Ntf, "");
  Server(ev::Ev_Rtc_MakeMeChair_Rsp, "");
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rtcsvctest::FrameCount(printed, "SAFE_MEMCPY Invalid Param("), 2u) << printed;
  // With nothing copied the records keep their initial values: label (0, 0), and a result that is
  // not 1 and so not granted. The messages are still reported, unlike those without a record.
  env.Svc().Expect(ev::Ev_Mtpa_ChairApply_Ntf).With(ChairTestId(0, 0));
  env.Svc().Expect(ev::Ev_Mtpa_MakeMeChair_Rsp).With(mtpbtest::Bool(false));
}

TEST_F(ChairControl, RefusedSendIsLoggedWithTheRequest) {
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/chair.log");
  // The failure applies to the next call of that adapter function, so it must be set up before the
  // request is sent.
  env.Adp().FailNext("zrtSendConfCtrlMsg");
  env.Svc().Send(ev::Ev_Mtpa_EndConf_Cmd);
  env.Run();
  const std::string text = log.Finish();
  // The line names the handler as well as the message and its number, so a refused send can be
  // traced to the request behind it.
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::OnEndConfCmd] send dropConference(26) failed"), 1u) << text;
}

TEST_F(ChairControl, RequestsWithoutCallAreNotSent) {
  // The call ends: requests of the terminal service reach no conference.
  TRtcDisconnect bye{};
  // Reason 2 is an ordinary end. Reason 23 would start a meeting change instead.
  bye.m_emReason = 2;
  env.UpCall(emRtcCallDisconnect, bye);
  env.Adp().ClearCalls();
  env.Svc().Send(ev::Ev_Mtpa_MakeMeChair_Req);
  // The id is well formed, so it is the ended call and not the body that keeps this request from
  // being sent.
  env.Svc().Send(ev::Ev_Mtpa_DropTer_Cmd, ChairTestId(1, 3));
  env.Run();
  EXPECT_TRUE(env.Adp().Sends(kConf).empty());
}

// ---------------------------------------------------------------------------
// The terminal number

class ChairAssign : public ::testing::Test {
 protected:
  // No number is assigned in advance here, because these tests are about the assignment itself and
  // need to control the first one.
  RtcEnv env;
};

TEST_F(ChairAssign, ShortLaterNumberKeepsTheSsrc) {
  env.Connect();
  env.Assign(1, 2, 77);
  env.Svc().Clear();
  // A record of the label only: the SSRC after it stays as it was.
  const TRtcTermNumber label{3, 4, 0};
  // Only 4 bytes are passed, the two 16-bit label fields. The 0 that the record holds as SSRC lies
  // behind them and is not copied, so 77 from the first number survives.
  env.UpConf(kChairTestAssign, static_cast<const void*>(&label), uint16_t{4}, -2);
  env.Svc().Prepone(ev::Ev_Mtpa_AssignTerId_Ntf).With(ChairTestId(3, 4));
  EXPECT_EQ(env.Conf()->LocalLabel().m_wMcu, 3);
  EXPECT_EQ(env.Conf()->LocalLabel().m_wMt, 4);
  EXPECT_EQ(env.Conf()->LocalLabel().m_dwSsrc, 77u);
}

TEST_F(ChairAssign, RefusedStreamListRequestIsLoggedWithTheHandler) {
  env.Connect();
  rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/chair.log");
  env.Adp().FailNext("zrtSendConfCtrlMsg");  // the stream-list request of the first number
  // The first number makes the service ask for the stream list, and this is the send that fails.
  // Both the log capture and the failure must therefore be in place before this line.
  env.Assign(1, 2);
  const std::string text = log.Finish();
  EXPECT_EQ(rtcsvctest::FrameCount(text, "[CMtRtcConfCtrl::OnTerminalAssign_Ntf] send streamlist_req(7) failed"), 1u)
      << text;
}

}  // namespace
