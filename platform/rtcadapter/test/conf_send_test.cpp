// zrtSendConfCtrlMsg: the frame of every send, the handling groups, and the
// SDP exchanges (publish, subscribe, ICE restart, stops) with the local
// answers they hand up.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "conf_fixture.h"

namespace {

using conftest::ConfFixture;
using conftest::ConfUp;
using conftest::Extra;
using conftest::Fixed;
using conftest::SetText;

// Builds one media section with its attributes in a fixed order, because the tests compare
// sections as whole strings. An empty direction leaves the direction line out, as the application
// section needs. The ufrag shows whose credentials a section carries: "local", "server" or
// "fresh".
std::string Section(const std::string& kind, const std::string& mid, const std::string& direction,
                    const std::string& ufrag = "local") {
  const std::string proto = kind == "application" ? "UDP/DTLS/SCTP webrtc-datachannel" : "UDP/TLS/RTP/SAVPF 96";
  return "m=" + kind + " 9 " + proto + "\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:" + ufrag + "\r\na=ice-pwd:secret\r\n" +
         "a=setup:actpass\r\na=mid:" + mid + "\r\n" + (direction.empty() ? "" : "a=" + direction + "\r\n");
}
// Session-level lines of the offers built here. The publish test also expects them at the head of
// the answer handed up, although the server's answer there starts with other lines.
const std::string kSessionLines = "v=0\r\no=- 7 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";

class ConfSendTest : public ConfFixture {
 protected:
  // A complete offer of three sections in the order data channel, audio, video. Another ufrag
  // gives the same streams with other ICE credentials, which is what an ICE restart offers.
  TRtcSdpClientParam PublishOffer(const std::string& ufrag = "local") {
    TRtcSdpClientParam offer{};
    SetText(offer.m_achTransportId, "tp-1");
    offer.m_strSdp = kSessionLines + "a=group:BUNDLE 0 1 2\r\n" + Section("application", "0", "", ufrag) +
                     Section("audio", "1", "sendonly", ufrag) + Section("video", "2", "sendonly", ufrag);
    // One extra for each m= section, paired by mid ("1" goes with "a=mid:1"). An offer whose
    // counts differ is refused; see PublishOfferErrors.
    offer.m_vStreamExtras = {Extra("0", "pub-data"), Extra("1", "pub-audio"), Extra("2", "pub-video")};
    return offer;
  }

  // Publishes audio and video and lets the server answer them.
  std::string Publish() {
    // Needs OpenTransport first, since the offer names session "tp-1". Both the request and the
    // answer are consumed here, so a test that calls this starts with no frame waiting, but with
    // an up-call recorded that it may have to clear.
    TRtcSdpClientParam offer = PublishOffer();
    EXPECT_EQ(Send(emRtcConfSdpPubOffer, &offer), 0);
    const auto sent = Sent(tp_);
    EXPECT_EQ(sent.size(), 1u);
    // The function returns a value, so the fatal ASSERT macros cannot be used in it. This check
    // keeps sent[0] below from reading an empty vector.
    if (sent.empty()) return "";
    TRtcSdpServerParam answer{};
    SetText(answer.m_tStreamSet.m_achTransportId, "tp-1");
    // The answer names audio and video alone: the data channel's section is not part of the offer
    // sent to the server, so the server has nothing to say about it.
    for (const char* id : {"pub-audio", "pub-video"}) {
      TRtcStreamSetEntry entry{};
      SetText(entry.m_tRids.m_achStreamId, id);
      answer.m_tStreamSet.m_vEntries.push_back(entry);
    }
    answer.m_strSdp = "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nt=0 0\r\na=ice-lite\r\n" +
                      Section("audio", "1", "recvonly", "server") + Section("video", "2", "recvonly", "server");
    // The answer has to come back under the offer's own branch, since the branch is how it finds
    // the open transaction.
    const std::string branch = Header(sent[0]).m_strBranch;
    EXPECT_EQ(ReceiveRecord(emRtcConfSdpPubAnswer, answer, branch), 0);
    return branch;
  }

  // Subscribes one stream and lets the server offer it under the branch.
  void SubscribeOne(const std::string& stream_id) {
    // Runs up to the point where the server's offer has been handed up; the test answers it
    // itself. With a single stream the server offers under the branch of the message as it stands,
    // while a subscription of three streams uses the branch with "+1" to "+3" appended.
    TRtcSubscribe sub{};
    SetText(sub.m_achTransportId, "tp-1");
    sub.m_wStreamNum = 1;
    SetText(sub.m_atStream[0].m_achStreamId, stream_id);
    ASSERT_EQ(Send(emRtcConfSubscribe, &sub), 0);
    const auto sent = Sent(tp_);
    ASSERT_EQ(sent.size(), 1u);
    ServerOffers(Header(sent[0]).m_strBranch, stream_id, "srv-" + stream_id);
  }

  // Plays the server's offer of one video stream. The mid is the server's own, for example
  // "srv-b", and differs from the mid the application sees, so a test can tell whether it was
  // replaced.
  void ServerOffers(const std::string& branch, const std::string& stream_id, const std::string& mid) {
    TRtcSdpServerParam offer{};
    SetText(offer.m_tStreamSet.m_achTransportId, "tp-1");
    TRtcStreamSetEntry entry{};
    SetText(entry.m_tRids.m_achStreamId, stream_id);
    offer.m_tStreamSet.m_vEntries.push_back(entry);
    offer.m_strSdp = kSessionLines + Section("video", mid, "sendonly", "server");
    ASSERT_EQ(ReceiveRecord(emRtcConfSdpSubOffer, offer, branch), 0);
  }

  // The media engine's complete answer to what was last offered.
  TRtcSdpClientParam SubscribeAnswer(const ConfUp& offered) {
    // Answers every section that was handed up, also those for "data" and "prob", and writes them
    // all as video for simplicity. The extras go back unchanged, which keeps the count and order
    // of sections and extras equal.
    TRtcSdpClientParam answer{};
    SetText(answer.m_achTransportId, "tp-1");
    answer.m_strSdp = kSessionLines;
    for (const auto& extra : offered.client.m_vStreamExtras)
      answer.m_strSdp += Section("video", Fixed(extra.m_achMid), "recvonly");
    answer.m_vStreamExtras = offered.client.m_vStreamExtras;
    return answer;
  }
};

// A refused handle must leave the fixture's own connected call alone: no frame in its transport
// and no sequence number used up.
TEST_F(ConfSendTest, RefusesBadHandlesAndCallsNotInUse) {
  int unused = -1;
  // Keeps the highest slot that is not in use. The assertion after the loop stops the test if
  // every slot is taken.
  for (int h = 0; h < RtcCallMaxNum(); ++h)
    if (!RtcCallAt(h)->m_bUsed) unused = h;
  ASSERT_GE(unused, 0);
  TRtcListReq req{};
  // The function is called directly because the fixture's Send works on hCall_ alone. The lock has
  // to be released around it, as Send does.
  Unlock();
  // One below the range, one past its end (valid handles run from 0 to RtcCallMaxNum() - 1), and
  // one inside the range whose call is not in use.
  for (int h : {-1, static_cast<int>(RtcCallMaxNum()), unused})
    EXPECT_EQ(zrtSendConfCtrlMsg(h, emRtcConfTerminalListReq, reinterpret_cast<const uint8_t*>(&req), sizeof req), -1)
        << h;
  Lock();
  EXPECT_TRUE(Sent(tp_).empty());
  EXPECT_EQ(Call()->m_nCSeq, 0u);
}

// Runs one table through the ways a type treats its buffer: ignored, optional, required, or not
// open to the application. Rows run in order on the same call, so each compares the sequence
// counter with its value just before the send.
TEST_F(ConfSendTest, EachHandlingGroupBuildsItsFrame) {
  const TRtcListReq list{5};
  const TRtcLabel label{1, 2};
  TRtcTermNumber term{};
  term.m_wMcu = 1;
  term.m_wMt = 2;
  term.m_dwSsrc = 3;
  TRtcFingerprint fp{};
  fp.m_emHashAlg = emRtcHashSha256;
  SetText(fp.m_achHash, "AB:CD");
  // Longer than the password field holds: of these 200 characters the frame is expected to carry
  // the first 128.
  const std::string long_pwd(200, 'x');
  struct Row {
    const char* name;
    uint16_t type;
    const void* buf;
    uint16_t len;
    int result;
    std::string data;  // "data" of the frame sent; empty: nothing is sent
    bool branch;       // the frame opens a transaction
    // How far the call's counter moves, also when the send is refused. A named type takes its
    // number before its buffer is checked, so "dropTerminal without buffer" returns -1 and still
    // counts 1; type 84 has no name and counts 0.
    uint32_t cseq_step;
  } rows[] = {
      {"applyChair_req without buffer", 27, nullptr, 0, 0, "null", false, 1},
      {"applyChair_req ignores a buffer", 27, &label, sizeof label, 0, "null", false, 1},
      {"terminallist_req without buffer", 4, nullptr, 0, 0, "null", false, 1},
      {"terminallist_req with its body", 4, &list, sizeof list, 0, "{\"list_num\":5}", false, 1},
      {"dropTerminal", 23, &label, sizeof label, 0, "{\"mcu\":1,\"mt\":2}", false, 1},
      {"termnumber_assign", 3, &term, sizeof term, 0, "{\"mcu\":1,\"mt\":2,\"ssrc\":3}", false, 1},
      {"dropConference opens a transaction", 26, nullptr, 0, 0, "null", true, 1},
      {"transport_req opens a transaction", 0, &fp, sizeof fp, 0,
       "{\"fingerprint\":{\"alg\":\"sha-256\",\"hash\":\"AB:CD\"}}", true, 1},
      {"confPassword_rsp keeps 128 characters", 53, long_pwd.c_str(), 200, 0,
       "{\"confpwd\":\"" + std::string(128, 'x') + "\"}", false, 1},
      {"dropTerminal without buffer", 23, nullptr, 0, -1, "", false, 1},
      {"termnumber_assign of length 0", 3, &term, 0, -1, "", false, 1},
      {"terminallist_rsp without buffer", 5, nullptr, 0, -1, "", false, 1},
      {"terminallist_notify without buffer", 6, nullptr, 0, -1, "", false, 1},
      {"simpleConfInfo_ind without buffer", 24, nullptr, 0, -1, "", false, 1},
      {"custom_msg of length 0", 82, &label, 0, -1, "", false, 1},
      {"auto_ack is not the application's", 83, &label, sizeof label, -1, "", false, 1},
      {"beyond the table", 84, &label, sizeof label, -1, "", false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const uint32_t cseq = Call()->m_nCSeq;
    // The buffer goes in as bytes with the row's own length, so a row can pair a valid pointer
    // with length 0.
    EXPECT_EQ(Send(row.type, static_cast<const uint8_t*>(row.buf), row.len), row.result);
    EXPECT_EQ(Call()->m_nCSeq, cseq + row.cseq_step);
    const auto sent = Sent(tp_);
    // Empty data marks a refused row. Without this branch the frame checks below would fail on a
    // send that rightly produced nothing.
    if (row.data.empty()) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    const TMsgHeader header = Header(sent[0]);
    EXPECT_EQ(header.m_strMsgId, RtcMsgName(emRtcMsgClassConf, row.type));
    EXPECT_EQ(header.m_strGuid, "call-1");
    EXPECT_EQ(header.m_strFrom, "1001");
    EXPECT_EQ(header.m_strTo, "2002");
    EXPECT_EQ(header.m_nCseq, static_cast<int32_t>(cseq + 1));
    EXPECT_EQ(header.m_nTsxVer, 0);
    EXPECT_EQ(DataOf(sent[0]), row.data);
    // A new transaction has a branch of 32 characters; a message outside a transaction has an
    // empty one.
    EXPECT_EQ(header.m_strBranch.size(), row.branch ? 32u : 0u);
  }
}

// A record for a type and the frame its encoder makes under a given header.
struct TypedRecord {
  // Holds records of different types in one map. The shared pointer keeps the deleter of the real
  // type, so destroying it through const void is well defined.
  std::shared_ptr<const void> record;
  uint16_t len = 0;
  // Takes the header as an argument because the branch is not known before the send: the test
  // reads the header from the sent frame and encodes the expected frame under it.
  std::function<std::string(const TMsgHeader&)> frame;
};
template <class T>
TypedRecord Typed(const T& value) {
  // The record is copied, and the lambda shares the copy, so the caller's variable may change or
  // end afterwards. The real type is known only here; the lambda carries it past the type erasure.
  auto record = std::make_shared<const T>(value);
  // Brace initialisation rejects a narrowing constant, so a record larger than the 65535 bytes a
  // uint16_t length can express would fail to compile here.
  return {record, sizeof(T), [record](const TMsgHeader& header) {
            std::string out;
            RtcBuildBody(*record, header, out);
            return out;
          }};
}
// For types sent without a buffer: null record, length 0, and a frame made by the encoder for
// empty bodies.
TypedRecord HeaderOnly() {
  return {nullptr, 0, [](const TMsgHeader& header) {
            std::string out;
            RtcBuildEmptyBody(header, out);
            return out;
          }};
}

// Walks all type numbers from 0 to 84 and compares each whole frame with one encoded here from the
// same record. It catches a type wired to the wrong body, and a type missing from the map stops
// the test.
TEST_F(ConfSendTest, EveryTypeGoesOutWithItsOwnBodyAndAutoAckAndBeyondAreRefused) {
  // The values below are arbitrary, as the expected frame is made from the same record. Setting a
  // member or a list entry gives the comparison something to differ on if a wrong encoder is used.
  TRtcLabel label{7, 8};
  TRtcFingerprint fp{};
  SetText(fp.m_achHash, "AA");
  TRtcTransportRsp rsp{};
  SetText(rsp.m_achTransportId, "tp-2");
  TRtcTermNumber term{};
  term.m_dwSsrc = 9;
  TRtcListReq list{3};
  TRtcStreamDescList streams{};
  streams.m_wStreamNum = 1;
  SetText(streams.m_atStream[0].m_achStreamId, "S");
  TRtcStreamRequiredList required{};
  required.m_wNum = 1;
  TRtcSubscribe sub{};
  SetText(sub.m_achTransportId, "tp-1");
  TRtcSubscribeError sub_error{};
  SetText(sub_error.m_achStreamId, "S");
  TRtcSdpServerParam server{};
  server.m_strSdp = "m=video 9 X 96\r\n";
  TRtcTermInfo term_info{};
  SetText(term_info.m_achAlias, "alias");
  TRtcTransportId tpid{};
  SetText(tpid.m_achTransportId, "tp-3");
  TRtcIceRestartRsp ice{};
  SetText(ice.m_achIceUfrag, "u");
  TRtcFlowCtrl flow{};
  flow.m_wNum = 1;
  TRtcMeetingType meeting{1};
  TRtcConfPassword pwd{};
  SetText(pwd.m_achConfPwd, "pw");

  // The members, chair, speaker and conference bodies.
  TRtcTerminalList terminals{};
  terminals.m_bEnd = 1;
  terminals.m_wListCount = 1;
  SetText(terminals.m_atTermInfo[0].m_achAlias, "ter-1");
  TRtcMixStreamList mix{};
  mix.m_wNum = 1;
  SetText(mix.m_atMix[0].m_achStreamId, "mix-1");
  TRtcInviteList invite{};
  invite.m_wNum = 1;
  SetText(invite.m_atInvite[0].m_achName, "guest");
  TRtcInviteError invite_error{};
  SetText(invite_error.m_achName, "guest");
  TRtcSimpleConfInfo simple{};
  simple.m_wStreamNum = 1;
  SetText(simple.m_atStreamId[0].m_achStreamId, "spk");
  SetText(simple.m_tBasic.m_achSpeakStreamId, "spk");  // as the copy makes it
  TRtcConfTime time{90};
  TRtcApplyResult granted{1};
  TRtcTerCtrl ter_ctrl{};
  ter_ctrl.m_tLabel = label;
  TRtcAudioVolume volume{1, 40};
  TRtcTerStatusInd status{};
  SetText(status.m_achMac, "00:11");
  TRtcTerStatusList status_list{};
  status_list.m_wNum = 1;
  TRtcModifyConfInfo modify{};
  SetText(modify.m_achConfName, "weekly");
  TRtcModifyConfRsp modify_rsp{};
  TRtcSpeakerInd speaker{};
  SetText(speaker.m_achStreamId, "spk");
  TRtcSeeBroadcast broadcast{};
  TRtcSimpleMsg short_msg{};
  SetText(short_msg.m_achSimpleMsg, "hello");
  TRtcVmpParam vmp{};
  TRtcFeccMsg fecc{};
  fecc.m_tFecc.m_byAction = 6;
  TRtcConfInfo conf_info{};
  SetText(conf_info.m_achConfName, "weekly");
  TRtcRecordInfo record_info{1, 2};
  TRtcConfSubscribe conf_sub{1, 3};
  TRtcTermInfoCmdList ter_cmd{};
  ter_cmd.m_wNum = 1;
  ter_cmd.m_atCmd[0].m_tLabel = label;
  TRtcTermInfoErrorList ter_error{};
  ter_error.m_wNum = 1;
  TRtcChimeInStatus chime{1};
  TRtcVideoAlias alias{};
  alias.m_tLabel = label;
  TRtcTypeValue custom{};
  SetText(custom.m_achType, "GetRangeTerlistReq");
  SetText(custom.m_achValue, "{\"start\":0}");
  TRtcWatermark watermark{1};

  // Keyed by type number. Several types share a record type, such as 4 and 7, and then differ in
  // the message name, which is checked on its own.
  std::map<uint16_t, TypedRecord> carried = {
      {0, Typed(fp)},          {1, Typed(rsp)},         {2, Typed(tpid)},      {3, Typed(term)},
      {4, Typed(list)},        {7, Typed(list)},        {8, Typed(streams)},   {9, Typed(streams)},
      {11, Typed(required)},   {12, Typed(sub)},        {13, Typed(sub)},      {14, Typed(sub_error)},
      {18, Typed(server)},     {19, Typed(server)},     {31, Typed(term_info)}, {53, Typed(pwd)},
      {59, Typed(tpid)},       {60, Typed(ice)},        {61, Typed(flow)},     {65, Typed(meeting)},
      {66, Typed(meeting)},
      {5, Typed(terminals)},   {6, Typed(terminals)},   {10, Typed(mix)},      {21, Typed(invite)},
      {22, Typed(invite_error)}, {24, Typed(simple)},   {33, Typed(ter_ctrl)}, {34, Typed(ter_ctrl)},
      {35, Typed(volume)},     {37, Typed(status)},     {38, Typed(status_list)}, {42, Typed(modify)},
      {43, Typed(modify_rsp)}, {46, Typed(speaker)},    {54, Typed(terminals)}, {55, Typed(broadcast)},
      {56, Typed(short_msg)},  {57, Typed(vmp)},        {58, Typed(fecc)},     {63, Typed(conf_info)},
      {64, Typed(record_info)}, {68, Typed(conf_sub)},  {69, Typed(ter_cmd)},  {70, Typed(ter_error)},
      {72, Typed(chime)},      {77, Typed(alias)},      {79, Typed(alias)},    {80, Typed(custom)},
      {81, Typed(watermark)},  {82, Typed(custom)},
  };
  // Bodies shared by many types. Assigning through the index would silently replace an entry of
  // the map above, so a number belongs in one place only.
  for (uint16_t t : {23, 29, 30, 36, 47, 73, 74, 75, 78}) carried[t] = Typed(label);
  for (uint16_t t : {25, 39, 41}) carried[t] = Typed(time);
  for (uint16_t t : {28, 40, 45, 48, 67}) carried[t] = Typed(granted);
  // These go out with no buffer at all; a type that requires one would return -1 in the loop.
  for (uint16_t t : {26, 27, 32, 44, 49, 50, 51, 52, 62, 71, 76}) carried[t] = HeaderOnly();
  // The SDP offers and answers of this side and the stops need an SDP
  // session: the tests below send each of them.
  const std::set<uint16_t> own_tests = {15, 16, 17, 20};
  // Requests that open a transaction (a fresh branch), and answers that look
  // for one of the server's (none here); every other type has no branch.
  const std::set<uint16_t> requests = {0, 2, 6, 9, 12, 13, 26, 59};
  // For these the branch is left unchecked below, neither required nor ruled out.
  const std::set<uint16_t> answers = {1, 14, 18, 19, 60};

  // Ends one past auto_ack, which is 83, so that 84 covers the first number without a name.
  for (uint16_t type = 0; type <= 84; ++type) {
    if (own_tests.count(type)) continue;
    SCOPED_TRACE(RtcMsgNameOrUnknown(emRtcMsgClassConf, type));
    const uint32_t cseq = Call()->m_nCSeq;
    const auto it = carried.find(type);
    if (type >= emRtcConfAutoAck) {
      // auto_ack is the adapter's own; beyond it there is no type. Only a
      // named type advances the sequence counter.
      EXPECT_EQ(Send(type, &label), -1);
      EXPECT_EQ(Call()->m_nCSeq, type == emRtcConfAutoAck ? cseq + 1 : cseq);
      EXPECT_TRUE(Sent(tp_).empty());
      continue;
    }
    ASSERT_NE(it, carried.end()) << "every type below auto_ack is sent";
    // For a header-only type get() returns null and the length is 0, so one call serves both
    // kinds.
    EXPECT_EQ(Send(type, static_cast<const uint8_t*>(it->second.record.get()), it->second.len), 0);
    EXPECT_EQ(Call()->m_nCSeq, cseq + 1);
    const auto sent = Sent(tp_);
    ASSERT_EQ(sent.size(), 1u);
    const TMsgHeader header = Header(sent[0]);
    EXPECT_EQ(header.m_strMsgId, g_achRtcConfMsgName[type]);
    EXPECT_EQ(header.m_nCseq, static_cast<int32_t>(cseq + 1));
    // The expected frame borrows the header of the sent one, so a wrong header field would match
    // itself. That is why the name, sequence number and branch are also checked separately.
    EXPECT_EQ(sent[0], it->second.frame(header));
    if (requests.count(type)) {
      EXPECT_EQ(header.m_strBranch.size(), 32u);
    } else if (!answers.count(type)) {
      EXPECT_EQ(header.m_strBranch, "");
    }
  }
}

// simpleConfInfo_ind goes out with the first stream id as the speaker's; the
// application's record stays as it was handed over.
TEST_F(ConfSendTest, SimpleConfInfoSendsTheFirstStreamIdAsTheSpeakers) {
  // The old speaker id differs from both stream ids, so its survival would show. The speaker's
  // label {1, 3} is expected to go out unchanged, as only the id is replaced.
  TRtcSimpleConfInfo info{};
  SetText(info.m_tBasic.m_achSpeakStreamId, "old-speaker");
  info.m_tBasic.m_tSpeak = TRtcLabel{1, 3};
  info.m_wStreamNum = 2;
  SetText(info.m_atStreamId[0].m_achStreamId, "first-stream");
  SetText(info.m_atStreamId[1].m_achStreamId, "second-stream");
  const TRtcSimpleConfInfo before = info;
  ASSERT_EQ(Send(emRtcConfSimpleConfInfoInd, &info), 0);
  const auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  const TMsgHeader header = Header(sent[0]);
  EXPECT_EQ(header.m_strMsgId, "simpleConfInfo_ind");
  EXPECT_EQ(header.m_strBranch, "");
  // Starts from the copy taken before the send, so the expectation does not depend on what the
  // call did to the application's record.
  TRtcSimpleConfInfo want = before;
  SetText(want.m_tBasic.m_achSpeakStreamId, "first-stream");
  std::string frame;
  RtcBuildBody(want, header, frame);
  EXPECT_EQ(sent[0], frame);
  // Compares all bytes of the record, which shows that the id was replaced in a copy and not in
  // the caller's memory.
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

TEST_F(ConfSendTest, WithoutPeerTransactionsRequestsCarryNoBranch) {
  // With this version at 0 the same request that elsewhere opens a transaction is still sent, but
  // with an empty branch and with nothing entered in the call's transaction map.
  Call()->m_nPeerTsxVer = 0;
  EXPECT_EQ(SendNoBuffer(emRtcConfDropConference), 0);
  const auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Header(sent[0]).m_strBranch, "");
  EXPECT_TRUE(Call()->m_mapTsx.empty());
}

// Removing the session must not depend on the send: the result reports the failure, yet the
// session is gone.
TEST_F(ConfSendTest, TransportDestroyRemovesTheSessionEvenWhenTheSendFails) {
  OpenTransport();
  // The call has lost its transport and cannot open one: the send fails.
  RtcTransportAt(tp_)->m_setCall.erase(hCall_);
  // Together with the erase above this undoes both directions of the link, the transport's set of
  // calls and the call's own transport.
  Call()->SetTransport(-1);
  Call()->m_tCalleeAddr = RtcTpAddrFromConn("127.0.0.1", 9);
  TRtcTransportId id{};
  SetText(id.m_achTransportId, "tp-1");
  EXPECT_EQ(Send(emRtcConfTransportDestroy, &id), -1);
  EXPECT_EQ(FindSdpSession("tp-1"), nullptr);
}

// Follows one publish exchange from the complete offer, through the reduced one on the wire and
// the server's partial answer, to the complete answer handed up, then repeats the answer and the
// offer.
TEST_F(ConfSendTest, PublishOfferSendsOnlyNewStreamsAndTheAnswerComesUpComplete) {
  OpenTransport();
  ClearConfUps();
  TRtcSdpClientParam offer = PublishOffer();
  const TRtcSdpClientParam before = offer;
  ASSERT_EQ(Send(emRtcConfSdpPubOffer, &offer), 0);
  EXPECT_EQ(offer.m_strSdp, before.m_strSdp);  // the application's record is not changed
  EXPECT_EQ(offer.m_vStreamExtras.size(), 3u);
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  const TMsgHeader header = Header(sent[0]);
  EXPECT_EQ(header.m_strMsgId, "sdp_puboffer");
  ASSERT_EQ(header.m_strBranch.size(), 32u);
  TRtcSdpServerParam wire{};
  ASSERT_TRUE(RtcParseBody(sent[0], wire));
  // The data channel section and the BUNDLE line, which names its mid 0, are left out of the
  // frame. The session lines stay in front of the two new sections.
  EXPECT_EQ(wire.m_strSdp, kSessionLines + Section("audio", "1", "sendonly") + Section("video", "2", "sendonly"));
  ASSERT_EQ(wire.m_tStreamSet.m_vEntries.size(), 2u);
  EXPECT_EQ(Fixed(wire.m_tStreamSet.m_vEntries[0].m_tRids.m_achStreamId), "pub-audio");
  EXPECT_EQ(Fixed(wire.m_tStreamSet.m_vEntries[1].m_tRids.m_achStreamId), "pub-video");
  EXPECT_EQ(Fixed(wire.m_tStreamSet.m_achTransportId), "tp-1");

  // The server's partial answer is handed up as the complete answer.
  TRtcSdpServerParam answer{};
  SetText(answer.m_tStreamSet.m_achTransportId, "tp-1");
  for (const char* id : {"pub-audio", "pub-video"}) {
    TRtcStreamSetEntry entry{};
    SetText(entry.m_tRids.m_achStreamId, id);
    answer.m_tStreamSet.m_vEntries.push_back(entry);
  }
  // Deliberately lacks the o= and t= lines, the BUNDLE group and the data channel section. Finding
  // them in the SDP handed up shows that they were filled in by the adapter.
  answer.m_strSdp = "v=0\r\ns=-\r\n" + Section("audio", "1", "recvonly", "server") +
                    Section("video", "2", "recvonly", "server");
  ASSERT_EQ(ReceiveRecord(emRtcConfSdpPubAnswer, answer, header.m_strBranch), 0);
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  const ConfUp& up = ups[0];
  EXPECT_EQ(up.type, emRtcConfSdpPubAnswer);
  EXPECT_EQ(up.hApp, 11);
  const std::string& sdp = up.client.m_strSdp;
  // Position 0 means that the SDP starts with this text: the offer's session lines and group, then
  // the data channel section first, as in the offer.
  EXPECT_EQ(sdp.find(kSessionLines + "a=group:BUNDLE 0 1 2\r\nm=application 9"), 0u);
  // The server sent no section for mid 0, yet the one handed up has a passive setup role and the
  // ufrag "server" taken from the server's side.
  EXPECT_NE(sdp.find("a=setup:passive\r\na=mid:0\r\na=ice-ufrag:server\r\n"), std::string::npos);
  EXPECT_NE(sdp.find(Section("audio", "1", "recvonly", "server") + Section("video", "2", "recvonly", "server")),
            std::string::npos);
  ASSERT_EQ(up.client.m_vStreamExtras.size(), 3u);
  // The added data channel section comes with a fixed stream id, not with the "pub-data" of the
  // offer.
  EXPECT_EQ(Fixed(up.client.m_vStreamExtras[0].m_achStreamId), "webrtc-datachannel-streamid");
  // The size of the record itself; the SDP text and the extras live in its string and vector
  // members and are not counted.
  EXPECT_EQ(up.len, sizeof(TRtcSdpClientParam));
  EXPECT_TRUE(Sent(tp_).empty());  // an answer is not acknowledged

  // The same answer again belongs to no transaction: it is not handed up.
  EXPECT_EQ(ReceiveRecord(emRtcConfSdpPubAnswer, answer, header.m_strBranch), 0);
  EXPECT_EQ(ConfUps().size(), 1u);

  // The same offer again has nothing new: nothing is sent, the result is 0.
  ASSERT_EQ(Send(emRtcConfSdpPubOffer, &offer), 0);
  EXPECT_TRUE(Sent(tp_).empty());
}

TEST_F(ConfSendTest, PublishOfferErrors) {
  OpenTransport();
  TRtcSdpClientParam unknown = PublishOffer();
  SetText(unknown.m_achTransportId, "tp-9");
  EXPECT_EQ(Send(emRtcConfSdpPubOffer, &unknown), -1);
  TRtcSdpClientParam mismatch = PublishOffer();
  // Leaves two extras for three media sections.
  mismatch.m_vStreamExtras.pop_back();
  EXPECT_EQ(Send(emRtcConfSdpPubOffer, &mismatch), -1);
  EXPECT_TRUE(Sent(tp_).empty());
}

TEST_F(ConfSendTest, IceRestartSendsRestartIceReqAndTheAnswerComesUpWithNewCredentials) {
  OpenTransport();
  // Gives the session published streams and server credentials named "server", so the last checks
  // can tell old from new.
  Publish();
  ClearConfUps();
  TRtcSdpClientParam offer = PublishOffer("fresh");
  // The streams are the same as before, and an offer with nothing new sends nothing. This flag
  // makes the adapter send a request all the same.
  offer.m_bRestartIce = 1;
  ASSERT_EQ(Send(emRtcConfSdpPubOffer, &offer), 0);
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  const TMsgHeader header = Header(sent[0]);
  EXPECT_EQ(header.m_strMsgId, "restartICE_req");
  EXPECT_EQ(DataOf(sent[0]), "{\"transportid\":\"tp-1\"}");
  ASSERT_EQ(header.m_strBranch.size(), 32u);
  TSdpSession* session = FindSdpSession("tp-1");
  ASSERT_NE(session, nullptr);
  // Index 2 is the video section, after data channel and audio. The new offer is stored in the
  // session although the request on the wire carries the transport id alone.
  EXPECT_EQ(GetSdpAttrValue(session->m_tOffer.m_vMedias[2].m_strText, "a=ice-ufrag"), "fresh");

  TRtcIceRestartRsp rsp{};
  SetText(rsp.m_achTransportId, "tp-1");
  SetText(rsp.m_achIceUfrag, "SRVUF");
  SetText(rsp.m_achIcePwd, "SRVPW");
  ASSERT_EQ(ReceiveRecord(emRtcConfRestartIceRsp, rsp, header.m_strBranch), 0);
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  // The application sees the restart as an ordinary publish answer with the restart flag set: the
  // stored answer with the credentials of the response put in.
  EXPECT_EQ(ups[0].type, emRtcConfSdpPubAnswer);
  EXPECT_EQ(ups[0].len, sizeof(TRtcSdpClientParam));
  EXPECT_EQ(ups[0].client.m_bRestartIce, 1);
  EXPECT_EQ(Fixed(ups[0].client.m_achTransportId), "tp-1");
  EXPECT_NE(ups[0].client.m_strSdp.find("a=ice-ufrag:SRVUF\r\na=ice-pwd:SRVPW\r\n"), std::string::npos);
  // No section may keep the old ufrag, as the server's response replaces it throughout.
  EXPECT_EQ(ups[0].client.m_strSdp.find("a=ice-ufrag:server"), std::string::npos);
  EXPECT_EQ(ups[0].client.m_vStreamExtras.size(), 3u);
}

TEST_F(ConfSendTest, SubscribeRunsOneTransactionPerStreamUnderTheMessageBranch) {
  OpenTransport();
  ClearConfUps();
  TRtcSubscribe sub{};
  SetText(sub.m_achTransportId, "tp-1");
  sub.m_wStreamNum = 3;
  for (int i = 0; i < 3; ++i) SetText(sub.m_atStream[i].m_achStreamId, std::string(1, static_cast<char>('A' + i)));
  ASSERT_EQ(Send(emRtcConfSubscribe, &sub), 0);
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  const std::string branch = Header(sent[0]).m_strBranch;
  ASSERT_EQ(branch.size(), 32u);
  TRtcSubscribe wire{};
  ASSERT_TRUE(RtcParseBody(sent[0], wire));
  EXPECT_EQ(wire.m_wStreamNum, 3);
  // The keys come out in sorted order, so the vector can be compared directly. Exactly three
  // entries also show that the transaction of transport_req has ended.
  std::vector<std::string> keys;
  for (const auto& [key, tsx] : Call()->m_mapTsx) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{branch + "+1", branch + "+2", branch + "+3"}));
  // A second index by stream id, so that a stream's transaction can be found without its branch,
  // for instance when the stream is stopped.
  EXPECT_EQ(Call()->m_mapSubTsx.size(), 3u);
  EXPECT_EQ(Call()->m_mapSubTsx.count("B"), 1u);

  // The server offers stream B under its own branch; the complete offer comes up.
  ServerOffers(branch + "+2", "B", "srv-b");
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcConfSdpSubOffer);
  const std::string& offered = ups[0].client.m_strSdp;
  // The server sent one section. The SDP handed up has two more in front, "data" and "prob", so
  // the video section is third and its mid "srv-b" becomes "2".
  EXPECT_NE(offered.find("a=group:BUNDLE data prob 2\r\n"), std::string::npos);
  EXPECT_NE(offered.find("a=mid:data\r\n"), std::string::npos);
  EXPECT_NE(offered.find("a=mid:prob\r\n"), std::string::npos);
  EXPECT_NE(offered.find("a=ice-ufrag:server\r\na=ice-pwd:secret\r\na=setup:actpass\r\na=mid:2\r\n"),
            std::string::npos);
  ASSERT_EQ(ups[0].client.m_vStreamExtras.size(), 3u);
  EXPECT_EQ(Fixed(ups[0].client.m_vStreamExtras[2].m_achStreamId), "B");
  EXPECT_EQ(Fixed(ups[0].client.m_vStreamExtras[2].m_achMid), "2");

  // The engine's complete answer goes out as the answer of stream B only.
  TRtcSdpClientParam answer = SubscribeAnswer(ups[0]);
  ASSERT_EQ(Send(emRtcConfSdpSubAnswer, &answer), 0);
  sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Header(sent[0]).m_strMsgId, "sdp_subanswer");
  // The answer uses the branch under which the server offered stream B, not the plain branch of
  // the subscribe message.
  EXPECT_EQ(Header(sent[0]).m_strBranch, branch + "+2");
  TRtcSdpServerParam wire_answer{};
  ASSERT_TRUE(RtcParseBody(sent[0], wire_answer));
  // Of the three sections in the engine's answer only the new one is sent, and unlike the publish
  // offer it goes without session lines.
  EXPECT_EQ(wire_answer.m_strSdp, Section("video", "2", "recvonly"));
  ASSERT_EQ(wire_answer.m_tStreamSet.m_vEntries.size(), 1u);
  EXPECT_EQ(Fixed(wire_answer.m_tStreamSet.m_vEntries[0].m_tRids.m_achStreamId), "B");

  // Answering again adds nothing: 0, nothing sent.
  ASSERT_EQ(Send(emRtcConfSdpSubAnswer, &answer), 0);
  EXPECT_TRUE(Sent(tp_).empty());
}

TEST_F(ConfSendTest, SubscribeStopHandsUpTheLocalOfferBeforeTheStopLeaves) {
  OpenTransport();
  SubscribeOne("A");
  // Takes the last up-call because the list may still hold earlier ones from opening the
  // transport.
  auto offered = ConfUps().back();
  TRtcSdpClientParam answer = SubscribeAnswer(offered);
  ASSERT_EQ(Send(emRtcConfSdpSubAnswer, &answer), 0);
  // Takes the answer out of the queue, so that the frame count and the queue length seen by the
  // up-call below concern the stop alone.
  Sent(tp_);
  ClearConfUps();

  TRtcStreamIdList stop{};
  SetText(stop.m_achTransportId, "tp-1");
  stop.m_vStreamIds.resize(1);
  SetText(stop.m_vStreamIds[0].m_achStreamId, "A");
  ASSERT_EQ(Send(emRtcConfSubscribeStop, &stop), 0);
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcConfSdpSubOffer);
  // The up-call runs inside the send call on the application's own thread, so it has already
  // happened when Send returns.
  EXPECT_EQ(ups[0].thread, std::this_thread::get_id());
  EXPECT_EQ(ups[0].frames_queued, 0u);  // raised before the stop message was sent
  // The stopped stream's section is not removed but set to port 0 and inactive. Later sections
  // keep their positions this way, and the extra at index 2 stays too, with an empty stream id.
  EXPECT_NE(ups[0].client.m_strSdp.find("m=video 0 "), std::string::npos);
  EXPECT_NE(ups[0].client.m_strSdp.find("a=inactive\r\n"), std::string::npos);
  EXPECT_EQ(Fixed(ups[0].client.m_vStreamExtras[2].m_achStreamId), "");
  EXPECT_EQ(ups[0].len, sizeof(TRtcSdpClientParam));
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Header(sent[0]).m_strMsgId, "subscribe_stop");
  EXPECT_EQ(DataOf(sent[0]), "{\"bSlides\":false,\"streaminfo\":[{\"streamid\":\"A\"}],\"transportid\":\"tp-1\"}");
  // The stop ended the subscription's transaction of stream A.
  EXPECT_EQ(Call()->m_mapSubTsx.count("A"), 0u);

  // Without a session: -1, no up-call, nothing sent.
  SetText(stop.m_achTransportId, "tp-9");
  EXPECT_EQ(Send(emRtcConfSubscribeStop, &stop), -1);
  // Still the one up-call from the successful stop, so the refused one added none.
  EXPECT_EQ(ConfUps().size(), 1u);
  EXPECT_TRUE(Sent(tp_).empty());
}

TEST_F(ConfSendTest, PublishStopHandsUpTheLocalAnswer) {
  OpenTransport();
  Publish();
  ClearConfUps();
  TRtcStreamIdList stop{};
  SetText(stop.m_achTransportId, "tp-1");
  stop.m_vStreamIds.resize(1);
  SetText(stop.m_vStreamIds[0].m_achStreamId, "pub-video");
  // The application hands over its SDP as it is after the stop: video with port 0 and inactive,
  // and mid 2 gone from the BUNDLE group.
  stop.m_strSdp = kSessionLines + "a=group:BUNDLE 0 1\r\n" + Section("application", "0", "") +
                  Section("audio", "1", "sendonly") + "m=video 0 UDP/TLS/RTP/SAVPF 96\r\na=mid:2\r\na=inactive\r\n";
  ASSERT_EQ(Send(emRtcConfPublishStop, &stop), 0);
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcConfSdpPubAnswer);
  // The queue was empty during the up-call, so the local answer came before publish_stop was
  // queued.
  EXPECT_EQ(ups[0].frames_queued, 0u);
  const std::string& sdp = ups[0].client.m_strSdp;
  EXPECT_NE(sdp.find("a=group:BUNDLE 0 1\r\n"), std::string::npos);
  // Port 0 follows the new SDP, while the c= and ICE lines are absent from its video section and
  // come from the server's earlier answer. The adapter therefore builds this answer itself,
  // without waiting for the server.
  EXPECT_NE(sdp.find("m=video 0 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:server\r\n"),
            std::string::npos);
  EXPECT_NE(sdp.find("a=mid:2\r\na=inactive\r\n"), std::string::npos);
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Header(sent[0]).m_strMsgId, "publish_stop");
  EXPECT_EQ(Header(sent[0]).m_strBranch.size(), 32u);
}

}  // namespace
