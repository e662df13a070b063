// ProcessingConfMsg: received conference messages, their transactions, the
// automatic acknowledgement, and bodies that must be dropped.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "conf_fixture.h"
#include "transport_client.h"
#include "wire_json.h"

namespace {

using conftest::ConfFixture;
using conftest::ConfUp;
using conftest::Fixed;
using conftest::SetText;

constexpr uint16_t kDispTerminalListRsp = 5;
constexpr uint16_t kDispTerminalListNotify = 6;
constexpr uint16_t kDispConfInfoInd = 63;

class ConfDispatchTest : public ConfFixture {
 protected:
  // A raw frame of the server with the given "data" text.
  static std::string RawFrame(const char* msgid, const std::string& data, const std::string& branch = "BR") {
    return "{\"branch\":\"" + branch + "\",\"callid\":\"call-1\",\"cseq\":3,\"data\":" + data +
           ",\"from\":\"2002@127.0.0.1:7961\",\"msgid\":\"" + msgid + "\",\"to\":\"1001@127.0.0.1:40000\"}\n";
  }
};

TEST_F(ConfDispatchTest, NotificationIsHandedUpAndAcknowledged) {
  TRtcStreamDescList list{};
  list.m_bEnd = 1;
  list.m_wStreamNum = 1;
  SetText(list.m_atStream[0].m_achStreamId, "S1");
  ASSERT_EQ(ReceiveRecord(9, list, "BR-1", 7), 0);
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, 9);
  EXPECT_EQ(ups[0].hApp, 11);
  EXPECT_EQ(ups[0].hCall, hCall_);
  EXPECT_EQ(ups[0].len, sizeof(TRtcStreamDescList));
  const auto got = ups[0].As<TRtcStreamDescList>();
  EXPECT_EQ(got.m_wStreamNum, 1);
  EXPECT_EQ(Fixed(got.m_atStream[0].m_achStreamId), "S1");

  const auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "{\"branch\":\"BR-1\",\"callid\":\"call-1\",\"cseq\":7,\"data\":{\"str\":\"streamlist_notify\"},"
                     "\"from\":\"1001\",\"msgid\":\"auto_ack\",\"to\":\"2002\"}\n");
  // The acknowledgement completed the transaction: a repeat is answered from it.
  ASSERT_EQ(Call()->m_mapTsx.count("BR-1"), 1u);
  EXPECT_EQ(Call()->m_mapTsx.at("BR-1")->state, RTC_TSX_STATE_COMPLETED);
}

TEST_F(ConfDispatchTest, NoAcknowledgementWithoutPeerTransactionsOrBranch) {
  TRtcTransportId id{};
  SetText(id.m_achTransportId, "tp-1");
  ASSERT_EQ(ReceiveRecord(emRtcConfTransportDestroy, id, ""), 0);
  Call()->m_nPeerTsxVer = 0;
  ASSERT_EQ(ReceiveRecord(emRtcConfTransportDestroy, id, "BR-2"), 0);
  EXPECT_EQ(ConfUps().size(), 2u);
  EXPECT_TRUE(Sent(tp_).empty());
  EXPECT_TRUE(Call()->m_mapTsx.empty());
}

// A body that does not decode leaves the record at its defaults and the
// message is handled with that record: the notification goes up as an empty
// list and is acknowledged; an SDP offer with no transport id finds no
// session and goes nowhere.
TEST_F(ConfDispatchTest, BodiesThatDoNotDecodeAreHandledWithTheirDefaults) {
  const std::string good = RawFrame("streamlist_notify", "{\"bEnd\":true,\"status\":\"connected\",\"streaminfo\":[]}");
  struct Case {
    const char* name;
    const char* msgid;
    std::string text;
    int32_t result;
    bool handedUp;
  } cases[] = {
      {"data is a text", "streamlist_notify", RawFrame("streamlist_notify", "\"x\"", "B1"), 0, true},
      {"data is a list", "streamlist_notify", RawFrame("streamlist_notify", "[1,2]", "B2"), 0, true},
      {"not JSON", "streamlist_notify", good.substr(0, good.size() - 5), 0, true},
      {"half a list", "streamlist_notify",
       RawFrame("streamlist_notify", "{\"bEnd\":true,\"streaminfo\":[{\"streamid\":\"S1\"}", "B3"), 0, true},
      {"root is a list", "streamlist_notify", "[" + good.substr(0, good.size() - 1) + "]\n", 0, true},
      {"nested too deep", "streamlist_notify",
       RawFrame("streamlist_notify", "{\"bEnd\":true,\"a\":" + std::string(200, '[') + std::string(200, ']') + "}", "B4"),
       0, true},
      {"SDP data is a text", "sdp_suboffer", RawFrame("sdp_suboffer", "\"m=video 9\"", "B5"), -1, false},
  };
  const TRtcStreamDescList defaults{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearConfUps();
    TMsgHeader header;
    header.m_strMsgId = c.msgid;
    header.m_strBranch = "";
    header.m_nCseq = 3;
    int32_t msgClass = 0, msgType = 0;
    ASSERT_TRUE(RtcFindMsgName(header.m_strMsgId, &msgClass, &msgType));
    EXPECT_EQ(ProcessingConfMsg(c.text.data(), static_cast<uint32_t>(c.text.size()), header, hCall_,
                                static_cast<uint16_t>(msgType)),
              c.result);
    const auto ups = ConfUps();
    ASSERT_EQ(ups.size(), c.handedUp ? 1u : 0u);
    if (c.handedUp) {
      EXPECT_EQ(ups[0].type, msgType);
      ASSERT_EQ(ups[0].len, sizeof(TRtcStreamDescList));
      const auto got = ups[0].As<TRtcStreamDescList>();
      EXPECT_EQ(got.m_bEnd, defaults.m_bEnd);  // nothing of a half-read body
      EXPECT_EQ(got.m_wStreamNum, defaults.m_wStreamNum);
      EXPECT_EQ(Fixed(got.m_atStream[0].m_achStreamId), "");
    }
  }
  // The call goes on: a sound notification is handed up and acknowledged.
  ClearConfUps();
  (void)Sent(tp_);
  EXPECT_EQ(Receive(good), 0);
  EXPECT_EQ(ConfUps().size(), 1u);
  EXPECT_EQ(Sent(tp_).size(), 1u);
}

// A member of another JSON type keeps its field's default: the rest of the
// message is handed up and acknowledged.
TEST_F(ConfDispatchTest, MembersOfAnotherTypeKeepTheirDefaultsAndTheMessageGoesUp) {
  struct Case {
    const char* name;
    std::string data;
    uint16_t streams;
  } const cases[] = {
      {"list is an object", "{\"bEnd\":true,\"streaminfo\":{\"a\":1}}", 0},
      {"element is a number", "{\"bEnd\":true,\"streaminfo\":[5,{\"streamid\":\"S2\"}]}", 2},
      {"flag is a number", "{\"bEnd\":1,\"streaminfo\":[{\"streamid\":\"S1\"}]}", 1},
  };
  int branch = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearConfUps();
    ASSERT_EQ(Receive(RawFrame("streamlist_notify", c.data, "MT-" + std::to_string(++branch))), 0);
    const auto ups = ConfUps();
    ASSERT_EQ(ups.size(), 1u);
    const auto list = ups[0].As<TRtcStreamDescList>();
    EXPECT_EQ(list.m_wStreamNum, c.streams);
    EXPECT_EQ(list.m_bEnd, c.data.find("\"bEnd\":true") != std::string::npos ? 1 : 0);
    if (c.streams == 2) {
      EXPECT_EQ(Fixed(list.m_atStream[0].m_achStreamId), "");
      EXPECT_EQ(Fixed(list.m_atStream[1].m_achStreamId), "S2");
    }
    const auto sent = Sent(tp_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DataOf(sent[0]), "{\"str\":\"streamlist_notify\"}");
  }
}

TEST_F(ConfDispatchTest, ReceivedSubscribeRunsOneTransactionPerStreamAndIsHandedUpOnce) {
  TRtcSubscribe sub{};
  SetText(sub.m_achTransportId, "tp-1");
  sub.m_wStreamNum = 3;
  for (int i = 0; i < 3; ++i) SetText(sub.m_atStream[i].m_achStreamId, "S" + std::to_string(i));
  ASSERT_EQ(ReceiveRecord(emRtcConfSubscribe, sub, "SB"), 0);
  std::vector<std::string> keys;
  for (const auto& [key, tsx] : Call()->m_mapTsx) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"SB+1", "SB+2", "SB+3"}));
  ASSERT_EQ(ConfUps().size(), 1u);
  EXPECT_EQ(ConfUps()[0].As<TRtcSubscribe>().m_wStreamNum, 3);

  // A repeat of the same request is not handed up again.
  EXPECT_EQ(ReceiveRecord(emRtcConfSubscribe, sub, "SB"), 0);
  EXPECT_EQ(ConfUps().size(), 1u);
  EXPECT_TRUE(Sent(tp_).empty());
}

TEST_F(ConfDispatchTest, StopsGoUpWithTheRecordSizeAndAreAcknowledged) {
  TRtcStreamIdList stop{};
  SetText(stop.m_achTransportId, "tp-1");
  stop.m_vStreamIds.resize(2);
  SetText(stop.m_vStreamIds[0].m_achStreamId, "A");
  SetText(stop.m_vStreamIds[1].m_achStreamId, "B");
  ASSERT_EQ(ReceiveRecord(emRtcConfSubscribeStop, stop, "ST"), 0);
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].len, sizeof(TRtcStreamIdList));
  ASSERT_EQ(ups[0].stop.m_vStreamIds.size(), 2u);
  EXPECT_EQ(Fixed(ups[0].stop.m_vStreamIds[1].m_achStreamId), "B");
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Header(sent[0]).m_strMsgId, "auto_ack");
  EXPECT_EQ(DataOf(sent[0]), "{\"str\":\"subscribe_stop\"}");

  // The same stop again is answered by its transaction, not handed up.
  ASSERT_EQ(ReceiveRecord(emRtcConfSubscribeStop, stop, "ST"), 0);
  EXPECT_EQ(ConfUps().size(), 1u);
}

// Records holding lists and texts go up with their own size, however much
// they hold: an up-call that copies wBufLen bytes, as the RTC service does,
// stays inside the record.
TEST_F(ConfDispatchTest, RecordsHoldingListsAndTextsGoUpWithTheirOwnSize) {
  TRtcStreamIdList stop{};
  SetText(stop.m_achTransportId, "tp-1");
  stop.m_vStreamIds.resize(511);  // 68 + 128 * 511 = 65,476
  for (size_t i = 0; i < stop.m_vStreamIds.size(); ++i) {
    SetText(stop.m_vStreamIds[i].m_achStreamId, "stream-" + std::to_string(i));
  }
  TRtcSdpServerParam offer;
  SetText(offer.m_tStreamSet.m_achTransportId, "tp-1");
  offer.m_strSdp = "v=0\r\n" + std::string(60000, 'a');
  offer.m_tStreamSet.m_vEntries.resize(3);
  for (size_t i = 0; i < offer.m_tStreamSet.m_vEntries.size(); ++i) {
    SetText(offer.m_tStreamSet.m_vEntries[i].m_tRids.m_achStreamId, "stream-" + std::to_string(i));
  }
  struct Case {
    uint16_t type;
    size_t size;
  } const cases[] = {
      {emRtcConfSubscribeStop, sizeof(TRtcStreamIdList)},
      {emRtcConfPublishStop, sizeof(TRtcStreamIdList)},
      {emRtcConfSdpPubOffer, sizeof(TRtcSdpServerParam)},
      {emRtcConfSdpSubAnswer, sizeof(TRtcSdpServerParam)},
  };
  int branch = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(RtcMsgName(emRtcMsgClassConf, c.type));
    ClearConfUps();
    const std::string key = "BR-" + std::to_string(++branch);
    // An answer goes up without an offer of ours only from a server without
    // transactions.
    if (c.type == emRtcConfSdpSubAnswer) Call()->m_nPeerTsxVer = 0;
    if (c.size == sizeof(TRtcStreamIdList)) {
      ASSERT_EQ(ReceiveRecord(c.type, stop, key), 0);
    } else {
      ASSERT_EQ(ReceiveRecord(c.type, offer, key), 0);
    }
    const auto ups = ConfUps();
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].type, c.type);
    EXPECT_EQ(ups[0].len, c.size);
    EXPECT_EQ(ups[0].bytes.size(), c.size);
    if (c.size == sizeof(TRtcStreamIdList)) {
      ASSERT_EQ(ups[0].stop.m_vStreamIds.size(), 511u);
      EXPECT_EQ(Fixed(ups[0].stop.m_vStreamIds[510].m_achStreamId), "stream-510");
    } else {
      EXPECT_EQ(ups[0].server.m_strSdp, offer.m_strSdp);
      EXPECT_EQ(ups[0].server.m_tStreamSet.m_vEntries.size(), 3u);
    }
  }
}

TEST_F(ConfDispatchTest, TransportAnswerOpensOneSessionPerTransportId) {
  OpenTransport("tp-7");
  EXPECT_EQ(SdpSessionCount(), 1u);
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, emRtcConfTransportRsp);
  EXPECT_EQ(Fixed(ups[0].As<TRtcTransportRsp>().m_achTransportId), "tp-7");
  // A second answer for the same transport id keeps the one session.
  TRtcTransportRsp rsp{};
  SetText(rsp.m_achTransportId, "tp-7");
  ReceiveRecord(emRtcConfTransportRsp, rsp, "other");
  EXPECT_EQ(SdpSessionCount(), 1u);
}

TEST_F(ConfDispatchTest, BadArgumentsAndUnknownTypesFail) {
  const std::string frame = RawFrame("confinfo_req", "null");
  TMsgHeader header;
  header.m_strMsgId = "confinfo_req";
  EXPECT_EQ(ProcessingConfMsg(nullptr, 10, header, hCall_, 62), -1);
  EXPECT_EQ(ProcessingConfMsg(frame.data(), 0, header, hCall_, 62), -1);
  EXPECT_EQ(ProcessingConfMsg(frame.data(), static_cast<uint32_t>(frame.size()), header, -1, 62), -1);
  EXPECT_EQ(ProcessingConfMsg(frame.data(), static_cast<uint32_t>(frame.size()), header, hCall_, 84), -1);
  EXPECT_TRUE(ConfUps().empty());
  EXPECT_EQ(NotifyConfMsg(-1, 62, nullptr, 0), -1);
}

// terminallist_notify runs its transaction, goes up with its record and is
// acknowledged; terminallist_rsp and confinfo_ind go up with theirs and are
// not acknowledged.
TEST_F(ConfDispatchTest, TerminalListsAndConfInfoGoUpWithTheirRecords) {
  TRtcTerminalList terminals{};
  terminals.m_bEnd = 1;
  terminals.m_wListCount = 1;
  SetText(terminals.m_atTermInfo[0].m_achAlias, "ter-1");
  ASSERT_EQ(ReceiveRecord(kDispTerminalListNotify, terminals, "TL", 5), 0);
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].type, kDispTerminalListNotify);
  EXPECT_EQ(ups[0].len, sizeof(TRtcTerminalList));
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(DataOf(sent[0]), "{\"str\":\"terminallist_notify\"}");
  EXPECT_EQ(Header(sent[0]).m_nCseq, 5);
  // A notice is not guarded by its transaction: the same one again goes up
  // again and is acknowledged again.
  ASSERT_EQ(ReceiveRecord(kDispTerminalListNotify, terminals, "TL", 5), 0);
  EXPECT_EQ(ConfUps().size(), 2u);
  sent = Sent(tp_);
  ASSERT_FALSE(sent.empty());
  for (const std::string& frame : sent) {
    EXPECT_EQ(Header(frame).m_strMsgId, "auto_ack");
    EXPECT_EQ(Header(frame).m_strBranch, "TL");
  }

  ClearConfUps();
  ASSERT_EQ(ReceiveRecord(kDispTerminalListRsp, terminals, "TR"), 0);
  ASSERT_EQ(ReceiveRecord(kDispConfInfoInd, TRtcConfInfo{}, "CI"), 0);
  ups = ConfUps();
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].type, kDispTerminalListRsp);
  EXPECT_EQ(ups[0].len, sizeof(TRtcTerminalList));
  EXPECT_EQ(ups[1].type, kDispConfInfoInd);
  EXPECT_EQ(ups[1].len, sizeof(TRtcConfInfo));
  EXPECT_EQ(ups[1].bytes.size(), sizeof(TRtcConfInfo));
  EXPECT_TRUE(Sent(tp_).empty());
}

// A received message's record and the frame the server would send with it.
struct DispatchAllRow {
  size_t size = 0;  // the record's size; 0: no body
  std::function<std::string(const TMsgHeader&)> frame;
};
template <class T>
DispatchAllRow DispatchAllOf(const T& rec = T{}) {
  auto copy = std::make_shared<const T>(rec);
  return {sizeof(T), [copy](const TMsgHeader& header) {
            std::string out;
            RtcBuildBody(*copy, header, out);
            return out;
          }};
}
DispatchAllRow DispatchAllEmpty() {
  return {0, [](const TMsgHeader& header) {
            std::string out;
            RtcBuildEmptyBody(header, out);
            return out;
          }};
}

// Every type the server may send goes up once, as its own type, with its
// record's size (none for the types without a body); auto_ack goes up never.
TEST_F(ConfDispatchTest, EveryTypeGoesUpWithItsRecordsSize) {
  std::map<uint16_t, DispatchAllRow> rows = {
      {0, DispatchAllOf<TRtcFingerprint>()},      {1, DispatchAllOf<TRtcTransportRsp>()},
      {2, DispatchAllOf<TRtcTransportId>()},      {3, DispatchAllOf<TRtcTermNumber>()},
      {4, DispatchAllOf<TRtcListReq>()},          {5, DispatchAllOf<TRtcTerminalList>()},
      {6, DispatchAllOf<TRtcTerminalList>()},     {7, DispatchAllOf<TRtcListReq>()},
      {8, DispatchAllOf<TRtcStreamDescList>()},   {9, DispatchAllOf<TRtcStreamDescList>()},
      {10, DispatchAllOf<TRtcMixStreamList>()},   {11, DispatchAllOf<TRtcStreamRequiredList>()},
      {12, DispatchAllOf<TRtcSubscribe>()},       {13, DispatchAllOf<TRtcSubscribe>()},
      {14, DispatchAllOf<TRtcSubscribeError>()},  {15, DispatchAllOf<TRtcStreamIdList>()},
      {16, DispatchAllOf<TRtcStreamIdList>()},    {17, DispatchAllOf<TRtcSdpServerParam>()},
      {20, DispatchAllOf<TRtcSdpServerParam>()},  {21, DispatchAllOf<TRtcInviteList>()},
      {22, DispatchAllOf<TRtcInviteError>()},     {24, DispatchAllOf<TRtcSimpleConfInfo>()},
      {31, DispatchAllOf<TRtcTermInfo>()},        {33, DispatchAllOf<TRtcTerCtrl>()},
      {34, DispatchAllOf<TRtcTerCtrl>()},         {35, DispatchAllOf<TRtcAudioVolume>()},
      {37, DispatchAllOf<TRtcTerStatusInd>()},    {38, DispatchAllOf<TRtcTerStatusList>()},
      {42, DispatchAllOf<TRtcModifyConfInfo>()},  {43, DispatchAllOf<TRtcModifyConfRsp>()},
      {46, DispatchAllOf<TRtcSpeakerInd>()},      {53, DispatchAllOf<TRtcConfPassword>()},
      {54, DispatchAllOf<TRtcTerminalList>()},    {55, DispatchAllOf<TRtcSeeBroadcast>()},
      {56, DispatchAllOf<TRtcSimpleMsg>()},       {57, DispatchAllOf<TRtcVmpParam>()},
      {58, DispatchAllOf<TRtcFeccMsg>()},         {59, DispatchAllOf<TRtcTransportId>()},
      {61, DispatchAllOf<TRtcFlowCtrl>()},        {63, DispatchAllOf<TRtcConfInfo>()},
      {64, DispatchAllOf<TRtcRecordInfo>()},      {65, DispatchAllOf<TRtcMeetingType>()},
      {66, DispatchAllOf<TRtcMeetingType>()},     {68, DispatchAllOf<TRtcConfSubscribe>()},
      {69, DispatchAllOf<TRtcTermInfoCmdList>()}, {70, DispatchAllOf<TRtcTermInfoErrorList>()},
      {72, DispatchAllOf<TRtcChimeInStatus>()},   {77, DispatchAllOf<TRtcVideoAlias>()},
      {79, DispatchAllOf<TRtcVideoAlias>()},      {80, DispatchAllOf<TRtcTypeValue>()},
      {81, DispatchAllOf<TRtcWatermark>()},       {82, DispatchAllOf<TRtcTypeValue>()},
  };
  for (uint16_t t : {23, 29, 30, 36, 47, 73, 74, 75, 78}) rows[t] = DispatchAllOf<TRtcLabel>(TRtcLabel{1, 2});
  for (uint16_t t : {25, 39, 41}) rows[t] = DispatchAllOf<TRtcConfTime>();
  for (uint16_t t : {28, 40, 45, 48, 67}) rows[t] = DispatchAllOf<TRtcApplyResult>();
  for (uint16_t t : {26, 27, 32, 44, 49, 50, 51, 52, 62, 71, 76}) rows[t] = DispatchAllEmpty();
  // The SDP answers and offers to this side are merged into a session: their
  // up-calls are the SDP tests'.
  const std::set<uint16_t> sdp_tests = {18, 19, 60};

  // A server without transactions: each message is handled as it comes.
  Call()->m_nPeerTsxVer = 0;
  for (uint16_t type = 0; type < kRtcConfMsgNum; ++type) {
    if (sdp_tests.count(type)) continue;
    SCOPED_TRACE(g_achRtcConfMsgName[type]);
    ClearConfUps();
    const TMsgHeader header = ServerHeader(type, "DA-" + std::to_string(type));
    if (type == emRtcConfAutoAck) {
      std::string frame;
      RtcBuildMessage(header, [](Json::Value& data) { data = RtcJsonStrBody("streamlist_notify"); }, frame);
      EXPECT_EQ(Receive(frame), 0);
      EXPECT_TRUE(ConfUps().empty());
      continue;
    }
    const auto it = rows.find(type);
    ASSERT_NE(it, rows.end());
    EXPECT_EQ(Receive(it->second.frame(header)), 0);
    const auto ups = ConfUps();
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].type, type);
    EXPECT_EQ(ups[0].hApp, 11);
    EXPECT_EQ(ups[0].hCall, hCall_);
    EXPECT_EQ(ups[0].len, it->second.size);
    EXPECT_EQ(ups[0].bytes.size(), it->second.size);
    EXPECT_EQ(ups[0].null_body, it->second.size == 0);
  }
  EXPECT_TRUE(Sent(tp_).empty());  // nothing is acknowledged to a server without transactions
}

// simpleConfInfo_ind: the speaker's stream id goes up as the first stream id,
// and a list of none counts one.
TEST_F(ConfDispatchTest, SimpleConfInfoPutsTheSpeakersStreamFirst) {
  for (uint16_t count : {0, 3}) {
    SCOPED_TRACE(count);
    ClearConfUps();
    TRtcSimpleConfInfo info{};
    SetText(info.m_tBasic.m_achSpeakStreamId, "speaker-stream");
    info.m_wStreamNum = count;
    for (uint16_t i = 0; i < count; ++i) SetText(info.m_atStreamId[i].m_achStreamId, "s" + std::to_string(i));
    std::string frame;
    RtcBuildBody(info, ServerHeader(emRtcConfSimpleConfInfoInd, ""), frame);
    ASSERT_EQ(Receive(frame), 0);
    const auto ups = ConfUps();
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].len, sizeof(TRtcSimpleConfInfo));
    const auto got = ups[0].As<TRtcSimpleConfInfo>();
    // What the body holds, with the speaker's stream first.
    TRtcSimpleConfInfo want{};
    ASSERT_TRUE(RtcParseBody(frame, want));
    std::memcpy(want.m_atStreamId[0].m_achStreamId, want.m_tBasic.m_achSpeakStreamId, 128);
    if (want.m_wStreamNum == 0) want.m_wStreamNum = 1;
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
    EXPECT_GE(got.m_wStreamNum, 1);
    EXPECT_EQ(Fixed(got.m_atStreamId[0].m_achStreamId), Fixed(got.m_tBasic.m_achSpeakStreamId));
  }
  EXPECT_TRUE(Sent(tp_).empty());
}

// A conference message of a call id no call has is answered with a bye and
// handed up never; a handle beyond the pool is refused.
TEST_F(ConfDispatchTest, UnknownCallsGetNothingHandedUp) {
  const std::string frame = RawFrame("terminallist_rsp", "{\"bEnd\":true,\"terminfo\":[]}");
  TMsgHeader header;
  header.m_strMsgId = "terminallist_rsp";
  EXPECT_EQ(ProcessingConfMsg(frame.data(), static_cast<uint32_t>(frame.size()), header,
                              static_cast<int32_t>(RtcCallMaxNum()), kDispTerminalListRsp),
            -1);
  const std::string stray = "{\"callid\":\"call-9\",\"cseq\":1,\"data\":null,\"from\":\"2002@127.0.0.1:7961\","
                            "\"msgid\":\"custom_msg\",\"to\":\"1001@127.0.0.1:40000\"}\n";
  tagReceivedAddrs addrs{};
  RtcTpReceiveText(tp_, stray.data(), static_cast<uint32_t>(stray.size()), addrs);
  EXPECT_TRUE(ConfUps().empty());
  const auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Header(sent[0]).m_strMsgId, "bye");
  EXPECT_EQ(Header(sent[0]).m_strGuid, "call-9");
}

TEST_F(ConfDispatchTest, SdpMessagesNeedTheirSessionAndTheirTransaction) {
  TRtcSdpServerParam offer{};
  SetText(offer.m_tStreamSet.m_achTransportId, "tp-none");
  TRtcStreamSetEntry entry{};
  SetText(entry.m_tRids.m_achStreamId, "A");
  offer.m_tStreamSet.m_vEntries.push_back(entry);
  offer.m_strSdp = "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:x\r\na=sendonly\r\n";
  // Without peer transactions the offer is handled at once: without a session it fails.
  Call()->m_nPeerTsxVer = 0;
  EXPECT_EQ(ReceiveRecord(emRtcConfSdpSubOffer, offer, "SO"), -1);
  Call()->m_nPeerTsxVer = 1;
  // An answer whose branch is unknown is not handed up.
  OpenTransport();
  ClearConfUps();
  SetText(offer.m_tStreamSet.m_achTransportId, "tp-1");
  EXPECT_EQ(ReceiveRecord(emRtcConfSdpPubAnswer, offer, "unknown"), 0);
  TRtcIceRestartRsp ice{};
  SetText(ice.m_achTransportId, "tp-1");
  EXPECT_EQ(ReceiveRecord(emRtcConfRestartIceRsp, ice, "unknown"), 0);
  EXPECT_TRUE(ConfUps().empty());
}

TEST_F(ConfDispatchTest, MessagesWithoutBodyAndLabelMessages) {
  ASSERT_EQ(ReceiveEmpty(27, ""), 0);  // applyChair_req
  ASSERT_EQ(ReceiveEmpty(emRtcConfDropConference, "DC", 4), 0);
  TRtcLabel label{3, 4};
  ASSERT_EQ(ReceiveRecord(23, label, ""), 0);  // dropTerminal
  auto ups = ConfUps();
  ASSERT_EQ(ups.size(), 3u);
  EXPECT_EQ(ups[0].type, 27);
  EXPECT_TRUE(ups[0].null_body);
  EXPECT_EQ(ups[0].len, 0);
  EXPECT_EQ(ups[1].type, emRtcConfDropConference);
  EXPECT_EQ(ups[1].len, 0);
  EXPECT_EQ(ups[2].As<TRtcLabel>().m_wMcuNo, 3);
  EXPECT_EQ(ups[2].As<TRtcLabel>().m_wMtNo, 4);
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);  // only dropConference is acknowledged
  EXPECT_EQ(DataOf(sent[0]), "{\"str\":\"dropConference\"}");
  EXPECT_EQ(Header(sent[0]).m_nCseq, 4);
}

}  // namespace
