// Conference signalling end to end over wss: transports, publishing (only the
// new m-sections go out, the complete answer comes up), subscribing,
// notifications acknowledged with auto_ack, repeated and unknown answers,
// ICE restarts, stops, and waiting transactions re-sent on a new connection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "zur/clock.h"

namespace e2e {
namespace {

// The application's complete publish offer with `count` sending m-sections
// (mids "0", "1", ...), and its stream extras.
std::string PubOffer(int count) {
  std::string sdp = "v=0\r\no=- 7001 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE";
  for (int i = 0; i < count; ++i) sdp += " " + std::to_string(i);
  sdp += "\r\na=fingerprint:sha-256 AB:CD:EF\r\n";
  for (int i = 0; i < count; ++i) {
    const bool audio = i == 0;
    sdp += audio ? "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\n" : "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n";
    sdp += "c=IN IP4 0.0.0.0\r\na=ice-ufrag:app1\r\na=ice-pwd:appicepassword0000000001\r\na=setup:actpass\r\n";
    sdp += "a=mid:" + std::to_string(i) + "\r\na=sendonly\r\n";
    sdp += audio ? "a=rtpmap:111 opus/48000/2\r\n" : "a=rtpmap:96 H264/90000\r\n";
  }
  return sdp;
}

TRtcStreamRids Extra(const std::string& mid, const std::string& streamid) {
  TRtcStreamRids extra{};
  SetText(extra.m_achMid, mid);
  SetText(extra.m_achStreamId, streamid);
  return extra;
}

TRtcSdpClientParam PubParam(const std::string& tpid, int count) {
  TRtcSdpClientParam param{};
  SetText(param.m_achTransportId, tpid);
  param.m_strSdp = PubOffer(count);
  for (int i = 0; i < count; ++i)
    param.m_vStreamExtras.push_back(Extra(std::to_string(i), "local-stream-" + std::to_string(i)));
  return param;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t pos = 0; (pos = text.find(part, pos)) != std::string::npos; pos += part.size()) ++n;
  return n;
}

class ConfE2eTest : public E2eTest {
 protected:
  // A call connected to the fake (whose connect announced tsxver 1) and one
  // conference transport on it.
  void StartConference(std::vector<std::string> fake_args = {}) {
    ASSERT_TRUE(fake_.Start(fake_args));
    InitAdapter();
    hCall_ = ConnectedCall(fake_, "conf-call", 9);
    ASSERT_GE(hCall_, 0);
    tpid_ = OpenTransport(hCall_);
    ASSERT_FALSE(tpid_.empty());
  }

  // Publishes `count` streams and waits for the fake to get the offer; the
  // offers the fake holds.
  std::vector<Json::Value> Publish(int count, size_t offers_expected) {
    TRtcSdpClientParam param = PubParam(tpid_, count);
    EXPECT_EQ(SendConf(hCall_, emRtcConfSdpPubOffer, &param, sizeof(param)), 0);
    return fake_.Wait("sdp_puboffer", offers_expected);
  }

  // A notification of the fake under a fresh branch.
  Json::Value Notice(const std::string& msgid) {
    Json::Value msg;
    msg["callid"] = "conf-call";
    msg["msgid"] = msgid;
    msg["branch"] = "new";
    msg["cseq"] = "next";
    return msg;
  }

  int hCall_ = -1;
  std::string tpid_;
};

TEST_F(ConfE2eTest, PublishSendsOnlyNewSectionsAndHandsUpTheCompleteAnswer) {
  StartConference();
  EXPECT_EQ(tpid_, "tp-1");
  const std::vector<Json::Value> treq = fake_.Messages("transport_req");
  ASSERT_EQ(treq.size(), 1u);
  EXPECT_FALSE(treq[0]["branch"].asString().empty()) << "the peer announced transactions";

  // First offer: both streams are new.
  std::vector<Json::Value> offers = Publish(2, 1);
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(CountMediaSections(offers[0]["data"]["sdp"].asString()), 2u);
  EXPECT_EQ(offers[0]["data"]["transportid"], "tp-1");
  ASSERT_EQ(offers[0]["data"]["streaminfo"].size(), 2u);
  EXPECT_EQ(offers[0]["data"]["streaminfo"][1]["streamid"], "local-stream-1");
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpPubAnswer, &ev));
  EXPECT_EQ(ev.handle, hCall_);
  EXPECT_EQ(ev.tpid, "tp-1");
  EXPECT_EQ(CountMediaSections(ev.sdp), 2u);
  EXPECT_EQ(Occurrences(ev.sdp, "a=recvonly"), 2u);
  EXPECT_EQ(ev.restart, 0);

  // Second offer repeats both and adds a third: only the third goes out,
  // the complete answer (all three) comes up.
  offers = Publish(3, 2);
  ASSERT_EQ(offers.size(), 2u);
  const std::string partial = offers[1]["data"]["sdp"].asString();
  EXPECT_EQ(CountMediaSections(partial), 1u);
  EXPECT_NE(partial.find("a=mid:2\r\n"), std::string::npos);
  ASSERT_EQ(offers[1]["data"]["streaminfo"].size(), 1u);
  EXPECT_EQ(offers[1]["data"]["streaminfo"][0]["streamid"], "local-stream-2");
  EXPECT_NE(offers[1]["branch"], offers[0]["branch"]);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpPubAnswer, &ev));
  EXPECT_EQ(CountMediaSections(ev.sdp), 3u);
  EXPECT_EQ(Occurrences(ev.sdp, "a=recvonly"), 3u);
  for (const char* mid : {"a=mid:0\r\n", "a=mid:1\r\n", "a=mid:2\r\n"}) EXPECT_NE(ev.sdp.find(mid), std::string::npos);
  ASSERT_EQ(ev.extras.size(), 3u);

  // An offer with nothing new sends nothing.
  TRtcSdpClientParam same = PubParam(tpid_, 3);
  EXPECT_EQ(SendConf(hCall_, emRtcConfSdpPubOffer, &same, sizeof(same)), 0);
  TRtcSdpClientParam more = PubParam(tpid_, 4);
  ASSERT_EQ(SendConf(hCall_, emRtcConfSdpPubOffer, &more, sizeof(more)), 0);
  offers = fake_.Wait("sdp_puboffer", 3);
  ASSERT_EQ(offers.size(), 3u) << "the unchanged offer was not sent";
  EXPECT_NE(offers[2]["data"]["sdp"].asString().find("a=mid:3\r\n"), std::string::npos);
}

TEST_F(ConfE2eTest, RepeatedAndUnknownAnswersAreNotHandedUp) {
  // The fake sends every publish answer twice.
  StartConference({"--fault", "sdp_puboffer:repeat"});
  Publish(1, 1);
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpPubAnswer, &ev));
  // The copy finds its transaction gone and is dropped.
  ASSERT_TRUE(AdapterLog::WaitFor("Beyond tsx period"));

  // An answer under a key no request ever had is dropped as well.
  Json::Value stray = Notice("sdp_pubanswer");
  stray["data"]["transportid"] = tpid_;
  stray["data"]["sdp"] = "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\na=recvonly\r\n";
  stray["data"]["streaminfo"] = Json::Value(Json::arrayValue);
  stray["data"]["bSlides"] = false;
  ASSERT_FALSE(fake_.Send(stray).empty());
  // A keepalive round trip after it shows the stray answer was dealt with.
  ASSERT_EQ(SendCall(hCall_, emRtcCallKeepAlive), 0);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp, &ev));
  EXPECT_EQ(AdapterLog::Count("Beyond tsx period"), 2u);
  EXPECT_EQ(UpCalls::Get().Count(kConf, emRtcConfSdpPubAnswer), 0u);
}

TEST_F(ConfE2eTest, NotificationsAreAcknowledgedAndRepeatedRequestsHandedUpOnce) {
  StartConference();
  Json::Value notice = Notice("streamlist_notify");
  notice["data"]["bEnd"] = true;
  notice["data"]["status"] = "connected";
  Json::Value stream;
  stream["streamid"] = "remote-stream-1";
  stream["mediatype"] = "video";
  stream["e164"] = "3003";
  notice["data"]["streaminfo"].append(stream);
  const Json::Value sent = ParseJson(fake_.Send(notice));
  ASSERT_TRUE(sent.isObject());
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, 9, &ev));
  EXPECT_EQ(ev.value, 1) << "one stream in the list";
  std::vector<Json::Value> acks = fake_.Wait("auto_ack");
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0]["branch"], sent["branch"]);
  EXPECT_EQ(acks[0]["cseq"], sent["cseq"]);
  EXPECT_EQ(acks[0]["callid"], "conf-call");
  EXPECT_EQ(acks[0]["data"]["str"], "streamlist_notify");

  // The server stops a subscription: handed up and acknowledged.
  Json::Value stop = Notice("subscribe_stop");
  stop["data"]["transportid"] = tpid_;
  stop["data"]["bSlides"] = false;
  Json::Value id;
  id["streamid"] = "remote-stream-1";
  stop["data"]["streaminfo"].append(id);
  const std::string text = fake_.Send(stop);
  ASSERT_FALSE(text.empty());
  const Json::Value stop_sent = ParseJson(text);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSubscribeStop, &ev));
  EXPECT_EQ(ev.value, 1);
  EXPECT_EQ(ev.len, sizeof(TRtcStreamIdList));
  acks = fake_.Wait("auto_ack", 2);
  ASSERT_EQ(acks.size(), 2u);
  EXPECT_EQ(acks[1]["branch"], stop_sent["branch"]);
  EXPECT_EQ(acks[1]["data"]["str"], "subscribe_stop");

  // The same request again: its acknowledgement goes out again, the
  // request is not handed up again.
  ASSERT_TRUE(fake_.SendRaw(text));
  acks = fake_.Wait("auto_ack", 3);
  ASSERT_GE(acks.size(), 3u);
  for (size_t i = 2; i < acks.size(); ++i) {
    EXPECT_EQ(acks[i]["branch"], stop_sent["branch"]);
    EXPECT_EQ(acks[i]["data"]["str"], "subscribe_stop");
  }
  ASSERT_EQ(SendCall(hCall_, emRtcCallKeepAlive), 0);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp));
  EXPECT_EQ(UpCalls::Get().Count(kConf, emRtcConfSubscribeStop), 0u);
}

TEST_F(ConfE2eTest, SubscribeIsAnsweredWithTheServersOfferAndOurPartialAnswer) {
  StartConference();
  TRtcSubscribe sub{};
  SetText(sub.m_achTransportId, tpid_);
  sub.m_wStreamNum = 1;
  SetText(sub.m_atStream[0].m_achStreamId, "remote-video-7");
  sub.m_atStream[0].m_emPriority = emRtcPriorityHigh;
  sub.m_atStream[0].m_emPayloadType = emRtcPayloadH264;
  ASSERT_EQ(SendConf(hCall_, emRtcConfSubscribe, &sub, sizeof(sub)), 0);
  const std::vector<Json::Value> subs = fake_.Wait("subscribe");
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0]["data"]["streaminfo"][0]["streamid"], "remote-video-7");
  EXPECT_EQ(subs[0]["data"]["streaminfo"][0]["priority"], "high");

  // The server's partial offer comes up complete: the two placeholder
  // sections and the offered stream.
  UpEvent offer;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpSubOffer, &offer));
  EXPECT_EQ(offer.tpid, tpid_);
  EXPECT_EQ(CountMediaSections(offer.sdp), 3u);
  EXPECT_NE(offer.sdp.find("a=group:BUNDLE data prob 2\r\n"), std::string::npos);
  ASSERT_EQ(offer.extras.size(), 3u);
  EXPECT_STREQ(offer.extras[2].m_achStreamId, "remote-video-7");

  // Our complete answer: only the offered stream goes out, under the
  // subscription's branch.
  TRtcSdpClientParam answer{};
  SetText(answer.m_achTransportId, tpid_);
  answer.m_strSdp = "v=0\r\no=- 7002 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE data prob 2\r\n";
  answer.m_strSdp += "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\na=mid:data\r\na=setup:active\r\n";
  answer.m_strSdp += "m=video 9 UDP/TLS/RTP/SAVPF 127\r\na=mid:prob\r\na=recvonly\r\n";
  answer.m_strSdp += "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:2\r\na=setup:active\r\na=recvonly\r\n";
  answer.m_vStreamExtras = offer.extras;
  ASSERT_EQ(SendConf(hCall_, emRtcConfSdpSubAnswer, &answer, sizeof(answer)), 0);
  const std::vector<Json::Value> answers = fake_.Wait("sdp_subanswer");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["branch"], subs[0]["branch"]);
  const std::string partial = answers[0]["data"]["sdp"].asString();
  EXPECT_EQ(CountMediaSections(partial), 1u);
  EXPECT_NE(partial.find("a=mid:2\r\n"), std::string::npos);
  ASSERT_EQ(answers[0]["data"]["streaminfo"].size(), 1u);
  EXPECT_EQ(answers[0]["data"]["streaminfo"][0]["streamid"], "remote-video-7");
}

TEST_F(ConfE2eTest, IceRestartHandsUpTheAnswerWithTheNewCredentials) {
  StartConference();
  Publish(2, 1);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpPubAnswer));
  TRtcSdpClientParam restart = PubParam(tpid_, 2);
  restart.m_bRestartIce = 1;
  ASSERT_EQ(SendConf(hCall_, emRtcConfSdpPubOffer, &restart, sizeof(restart)), 0);
  const std::vector<Json::Value> reqs = fake_.Wait("restartICE_req");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0]["data"]["transportid"], tpid_);
  EXPECT_EQ(fake_.Messages("sdp_puboffer").size(), 1u) << "the restart is not sent as an offer";
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpPubAnswer, &ev));
  EXPECT_EQ(ev.restart, 1);
  EXPECT_EQ(CountMediaSections(ev.sdp), 2u);
  // Every answer section carries the fake's new credentials.
  const size_t ufrags = Occurrences(ev.sdp, "a=ice-ufrag:");
  EXPECT_EQ(ufrags, 2u);
  EXPECT_EQ(Occurrences(ev.sdp, "r\r\na=ice-pwd:restartedpassword"), ufrags) << ev.sdp;
}

TEST_F(ConfE2eTest, PublishStopIsAcknowledgedAndTheLocalAnswerMarksTheStreamInactive) {
  StartConference();
  Publish(2, 1);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpPubAnswer));
  TRtcStreamIdList stop{};
  SetText(stop.m_achTransportId, tpid_);
  TRtcStreamId id{};
  SetText(id.m_achStreamId, "local-stream-1");
  stop.m_vStreamIds.push_back(id);
  stop.m_strSdp = PubOffer(2);
  const size_t at = stop.m_strSdp.rfind("a=sendonly");
  stop.m_strSdp.replace(at, 10, "a=inactive");
  ASSERT_EQ(SendConf(hCall_, emRtcConfPublishStop, &stop, sizeof(stop)), 0);
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpPubAnswer, &ev));
  EXPECT_EQ(CountMediaSections(ev.sdp), 2u);
  EXPECT_EQ(Occurrences(ev.sdp, "a=inactive"), 1u);
  const std::vector<Json::Value> stops = fake_.Wait("publish_stop");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0]["data"]["streaminfo"][0]["streamid"], "local-stream-1");
  EXPECT_FALSE(stops[0]["branch"].asString().empty());
  // The fake's auto_ack ends the stop's transaction; nothing goes up for it.
  ASSERT_EQ(SendCall(hCall_, emRtcCallKeepAlive), 0);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp));
  EXPECT_EQ(AdapterLog::Count("Beyond tsx period"), 0u);
  EXPECT_EQ(UpCalls::Get().Count(kConf, emRtcConfAutoAck), 0u);
}

TEST_F(ConfE2eTest, WaitingTransactionsAreResentOnTheNextConnection) {
  // The fake drops the TCP connection instead of answering the first offer.
  ASSERT_TRUE(fake_.Start({"--fault", "sdp_puboffer:abort:1"}));
  InitAdapter();
  int32_t result = 0;
  const int hReg = Register(fake_.port(), "reg-conf", &result);
  ASSERT_EQ(result, emRtcAuthSuccess);
  hCall_ = ConnectedCall(fake_, "conf-call", 9);
  ASSERT_GE(hCall_, 0);
  tpid_ = OpenTransport(hCall_);
  ASSERT_FALSE(tpid_.empty());
  EXPECT_EQ(fake_.TotalConns(), 1) << "the registration and the call share the connection";

  std::vector<Json::Value> offers = Publish(2, 1);
  ASSERT_EQ(offers.size(), 1u);
  // The registration learns that its connection is gone; the call does not.
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kReg, emRtcRegTransportLost, &ev));
  EXPECT_EQ(ev.handle, hReg);
  EXPECT_EQ(UpCalls::Get().Count(kCall, emRtcCallDisconnect), 0u);

  // The call's next message opens a new connection and the waiting offer
  // goes out again on it, unchanged.
  ASSERT_EQ(SendCall(hCall_, emRtcCallKeepAlive), 0);
  offers = fake_.Wait("sdp_puboffer", 2);
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_NE(offers[1]["_conn"], offers[0]["_conn"]);
  EXPECT_EQ(offers[1]["branch"], offers[0]["branch"]);
  EXPECT_EQ(offers[1]["data"], offers[0]["data"]);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSdpPubAnswer, &ev));
  EXPECT_EQ(CountMediaSections(ev.sdp), 2u);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp, &ev));
  EXPECT_EQ(fake_.Wait("keepalive")[0]["_conn"], offers[1]["_conn"]);
}


TEST_F(ConfE2eTest, CompletedTransactionsTimeOutAndTheirTimersOutliveNothing) {
  // Transaction time-outs run on the manual clock.
  ZurClockSetManual(true);
  ASSERT_TRUE(fake_.Start());
  InitAdapter();
  hCall_ = PlaceCall(fake_.port(), "conf-call", 9);
  ZurClockAdvance(20);  // the connect waits for its 10 ms timer
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallConnect));
  tpid_ = OpenTransport(hCall_);
  ASSERT_FALSE(tpid_.empty());

  Json::Value stop = Notice("subscribe_stop");
  stop["data"]["transportid"] = tpid_;
  stop["data"]["bSlides"] = false;
  stop["data"]["streaminfo"] = Json::Value(Json::arrayValue);
  const std::string text = fake_.Send(stop);
  ASSERT_FALSE(text.empty());
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSubscribeStop));
  fake_.Wait("auto_ack");
  // Within the 32 s the repeat is only acknowledged...
  ZurClockAdvance(31000);
  ASSERT_TRUE(fake_.SendRaw(text));
  fake_.Wait("auto_ack", 2);
  ASSERT_EQ(SendCall(hCall_, emRtcCallKeepAlive), 0);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp));
  EXPECT_EQ(UpCalls::Get().Count(kConf, emRtcConfSubscribeStop), 0u);
  // ...after them the transaction is gone and the same key is a new request.
  ZurClockAdvance(2000);
  ASSERT_EQ(SendCall(hCall_, emRtcCallKeepAlive), 0);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAliveRsp));
  ASSERT_TRUE(fake_.SendRaw(text));
  EXPECT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSubscribeStop));

  // A completed transaction whose call ends before its time-out: the timer
  // must find nothing when it fires.
  Json::Value again = Notice("subscribe_stop");
  again["data"] = stop["data"];
  ASSERT_FALSE(fake_.Send(again).empty());
  ASSERT_TRUE(UpCalls::Get().WaitFor(kConf, emRtcConfSubscribeStop));
  Json::Value bye;
  bye["callid"] = "conf-call";
  bye["msgid"] = "bye";
  bye["data"]["reason"] = "Normal";
  ASSERT_FALSE(fake_.Send(bye).empty());
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallDisconnect));
  ZurClockAdvance(40000);
  // The adapter goes on: a new call on a new connection.
  hCall_ = PlaceCall(fake_.port(), "conf-call-2", 10);
  ZurClockAdvance(20);
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallConnect, &ev));
  EXPECT_EQ(ev.callid, "conf-call-2");
}

}  // namespace
}  // namespace e2e
