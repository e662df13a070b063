// ProcessingConfMsg: received conference messages, their transactions, the
// automatic acknowledgement, and bodies that must be dropped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conf_fixture.h"

namespace {

using conftest::ConfFixture;
using conftest::ConfUp;
using conftest::Fixed;
using conftest::SetText;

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

TEST_F(ConfDispatchTest, MalformedBodiesAreDroppedAndLeaveNoTrace) {
  const std::string good = RawFrame("streamlist_notify", "{\"bEnd\":true,\"status\":\"connected\",\"streaminfo\":[]}");
  struct Case {
    const char* name;
    const char* msgid;
    std::string text;
  } cases[] = {
      {"data is a text", "streamlist_notify", RawFrame("streamlist_notify", "\"x\"")},
      {"data is a list", "streamlist_notify", RawFrame("streamlist_notify", "[1,2]")},
      {"not JSON", "streamlist_notify", good.substr(0, good.size() - 5)},
      {"root is a list", "streamlist_notify", "[" + good.substr(0, good.size() - 1) + "]\n"},
      {"SDP data is a text", "sdp_suboffer", RawFrame("sdp_suboffer", "\"m=video 9\"")},
      {"nested too deep", "subscribe_change",
       RawFrame("subscribe_change", "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMsgHeader header;
    header.m_strMsgId = c.msgid;
    header.m_strBranch = "BR";
    header.m_nCseq = 3;
    int32_t msgClass = 0, msgType = 0;
    ASSERT_TRUE(RtcFindMsgName(header.m_strMsgId, &msgClass, &msgType));
    EXPECT_EQ(ProcessingConfMsg(c.text.data(), static_cast<uint32_t>(c.text.size()), header, hCall_,
                                static_cast<uint16_t>(msgType)),
              -1);
    EXPECT_TRUE(ConfUps().empty());
    EXPECT_TRUE(Sent(tp_).empty());
    EXPECT_TRUE(Call()->m_mapTsx.empty());
  }
  // The call goes on: a sound notification is handed up and acknowledged.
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

TEST_F(ConfDispatchTest, BodiesNotCarriedYetOnlyRunTheirTransactionRules) {
  // terminallist_notify: transaction and acknowledgement, no up-call.
  EXPECT_EQ(Receive(RawFrame("terminallist_notify", "{\"bEnd\":true,\"terminfo\":[]}", "TL")), -1);
  EXPECT_TRUE(ConfUps().empty());
  auto sent = Sent(tp_);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(DataOf(sent[0]), "{\"str\":\"terminallist_notify\"}");
  // confinfo_ind: nothing at all.
  EXPECT_EQ(Receive(RawFrame("confinfo_ind", "{}", "CI")), -1);
  EXPECT_TRUE(ConfUps().empty());
  EXPECT_TRUE(Sent(tp_).empty());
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
