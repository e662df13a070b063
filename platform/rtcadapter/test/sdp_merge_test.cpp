// SDP stream merging: complete SDP from above to partial SDP on the wire and
// back, stopped streams, and the failures of each merge.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sdp_fixture.h"
#include "sdp_session.h"

namespace {

using sdptest::Header;
using sdptest::Increments;
using sdptest::Info;
using sdptest::Media;
using sdptest::Mids;
using sdptest::SdpManagerTest;
using sdptest::StreamId;
using Strings = std::vector<std::string>;

const std::string kSimulcast = "a=rid:h send\r\na=rid:l send\r\na=simulcast:send h;l\r\n";

// The media engine's complete publish offer: data channel, audio, video.
std::string UpperOffer(const std::string& extra_video = "") {
  return Header("0 1 2") + "a=fingerprint:sha-256 UP\r\n" + Media("application", "0", "") +
         Media("audio", "1", "sendonly") + Media("video", "2", "sendonly", kSimulcast) + extra_video;
}
std::vector<TRtcStreamRids> UpperOfferInfos() {
  return {Info("0", "pub-data"), Info("1", "pub-audio"), Info("2", "pub-video", 2)};
}

// The server's partial answer to the audio and video of UpperOffer.
std::string ServerAnswer() {
  return "v=0\r\no=- 9 9 IN IP4 10.0.0.1\r\ns=srv\r\nt=0 0\r\na=fingerprint:sha-256 SRV\r\na=ice-lite\r\n" +
         Media("audio", "1", "recvonly",
               "a=candidate:1 udp 1 10.0.0.1 4000 typ host\r\na=candidate:2 udp 1 10.0.0.1 4001 typ host\r\n"
               "a=end-of-candidates\r\na=fingerprint:sha-256 M\r\n") +
         Media("video", "2", "recvonly", "a=simulcast:recv h;l\r\n");
}

class SdpPublishTest : public SdpManagerTest {
 protected:
  // Publish offer and server answer, as a publishing transport runs them.
  void Offer(const std::string& sdp, std::vector<TRtcStreamRids>& infos, int simulcast = 0, int expected = 1) {
    ASSERT_EQ(SetSdpSession(session_, kSdpRolePublisher, 0), 1);
    ASSERT_EQ(AddSdpStreams(session_, 1, 1, sdp, infos, simulcast), expected);
  }
  void FirstOfferAndAnswer() {
    auto infos = UpperOfferInfos();
    Offer(UpperOffer(), infos);
    std::vector<TRtcStreamRids> answer_infos{Info("", "pub-audio"), Info("", "pub-video", 2)};
    ASSERT_EQ(AddSdpStreams(session_, 0, 0, ServerAnswer(), answer_infos, 0), 1);
  }
};

TEST_F(SdpPublishTest, FirstOfferSendsOnlyTheMediaStreamsAndKeepsTheDataChannelLocal) {
  auto infos = UpperOfferInfos();
  Offer(UpperOffer(), infos);
  // The data channel never goes on the wire; audio and video wait for their answer.
  EXPECT_EQ(Mids(infos), (Strings{"1", "2"}));
  EXPECT_EQ(Increments(*session_), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(session_->m_nDataChannelIndex, 0);
  ASSERT_EQ(session_->m_vStreamExtras.size(), 3u);
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[0]), "webrtc-datachannel-streamid");
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[2]), "pub-video");
  ASSERT_EQ(session_->m_tAnswer.m_vMedias.size(), 3u);
  EXPECT_EQ(GetSdpAttrValue(session_->m_tAnswer.m_vMedias[0].m_strText, "a=setup"), "passive");
  EXPECT_EQ(session_->m_tAnswer.m_vMedias[1].m_strText, "");
  EXPECT_EQ(session_->m_tOffer.m_tHeader.m_strBundle, "a=group:BUNDLE 0 1 2\r\n");
  EXPECT_EQ(session_->m_tOffer.m_tHeader.m_strFingerprint, "a=fingerprint:sha-256 UP\r\n");

  std::string partial;
  ASSERT_EQ(GetSdpStreams(session_, 1, 0, partial, infos), 1);
  EXPECT_EQ(partial, "v=0\r\no=- 42 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=msid-semantic: WMS\r\n"
                     "a=fingerprint:sha-256 UP\r\n" +
                         Media("audio", "1", "sendonly") + Media("video", "2", "sendonly", kSimulcast));
}

TEST_F(SdpPublishTest, PartialAnswerBecomesTheCompleteAnswer) {
  FirstOfferAndAnswer();
  EXPECT_TRUE(session_->m_listIncrementIndexs.empty());
  EXPECT_EQ(session_->m_nDataChannelIndex, -1);
  // The data channel's answer takes the ICE lines of the server's first m-section.
  const std::string& dc = session_->m_tAnswer.m_vMedias[0].m_strText;
  EXPECT_EQ(dc, "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=setup:passive\r\na=mid:0\r\n"
                "a=ice-ufrag:uf1\r\na=ice-pwd:pw1\r\na=candidate:1 udp 1 10.0.0.1 4000 typ host\r\n"
                "a=end-of-candidates\r\na=fingerprint:sha-256 M\r\n");

  std::string complete;
  ASSERT_EQ(GetSdpStreams(session_, 0, 1, complete, session_->m_vStreamExtras), 1);
  // Session lines and bundle of the offer; fingerprint and ice-lite of the server.
  const std::string expected = "v=0\r\no=- 42 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=msid-semantic: WMS\r\n"
                               "a=fingerprint:sha-256 SRV\r\na=ice-lite\r\na=group:BUNDLE 0 1 2\r\n" +
                               dc + session_->m_tAnswer.m_vMedias[1].m_strText +
                               Media("video", "2", "recvonly", "a=simulcast:recv h;l\r\n");
  EXPECT_EQ(complete, expected);
  EXPECT_NE(session_->m_tAnswer.m_vMedias[1].m_strText.find("a=recvonly"), std::string::npos);
}

TEST_F(SdpPublishTest, RepeatedOfferHasNothingNewAndANewStreamIsTheOnlyIncrement) {
  FirstOfferAndAnswer();
  auto same = UpperOfferInfos();
  Offer(UpperOffer(), same);
  EXPECT_TRUE(same.empty());

  const std::string third = Media("video", "3", "sendonly");
  auto more = UpperOfferInfos();
  more.push_back(Info("3", "pub-video2"));
  Offer(UpperOffer(third), more);
  EXPECT_EQ(Mids(more), (Strings{"3"}));
  EXPECT_EQ(Increments(*session_), (std::vector<int32_t>{3}));
  std::string partial;
  ASSERT_EQ(GetSdpStreams(session_, 1, 0, partial, more), 1);
  EXPECT_EQ(partial.substr(partial.find("m=")), third);
}

TEST_F(SdpPublishTest, SimulcastOfferRefreshesTheAnswersSimulcastLine) {
  FirstOfferAndAnswer();
  const std::string offer = Header("0 1 2") + Media("application", "0", "") + Media("audio", "1", "sendonly") +
                            Media("video", "2", "sendonly", "a=rid:h send\r\na=simulcast:send h\r\n");
  auto infos = UpperOfferInfos();
  Offer(offer, infos, 1);
  EXPECT_TRUE(infos.empty());
  EXPECT_NE(session_->m_tOffer.m_vMedias[2].m_strText.find("a=simulcast:send h\r\n"), std::string::npos);
  const std::string& answer = session_->m_tAnswer.m_vMedias[2].m_strText;
  EXPECT_EQ(answer.find("a=simulcast:recv h;l"), std::string::npos);
  EXPECT_NE(answer.find("a=simulcast:recv h\r\n"), std::string::npos);
}

TEST_F(SdpPublishTest, OfferErrors) {
  FirstOfferAndAnswer();
  struct Case {
    const char* name;
    std::string sdp;
    std::vector<TRtcStreamRids> infos;
  } cases[] = {
      {"empty text", "", {Info("1", "a")}},
      {"no m-line", Header(), {Info("1", "a")}},
      {"count mismatch", UpperOffer(), {Info("1", "a")}},
      {"fewer m-sections than the session",
       Header() + Media("application", "0", "") + Media("audio", "1", "sendonly"),
       {Info("0", "d"), Info("1", "a")}},
      {"changed mid in an active slot",
       Header() + Media("application", "0", "") + Media("audio", "9", "sendonly") + Media("video", "2", "sendonly"),
       {Info("0", "d"), Info("9", "a"), Info("2", "v")}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer(c.sdp, c.infos, 0, 0);
  }
  // A server answer whose first m-section matches no waiting stream.
  std::vector<TRtcStreamRids> infos{Info("", "x")};
  EXPECT_EQ(AddSdpStreams(session_, 0, 0, Header() + Media("audio", "7", "recvonly"), infos, 0), 0);
}

TEST_F(SdpPublishTest, PublishStopAndReuseOfTheStoppedSlot) {
  FirstOfferAndAnswer();
  // The application stops its video: its current SDP has the slot at port 0.
  TRtcStreamIdList stop{};
  stop.m_vStreamIds.resize(1);
  snprintf(stop.m_vStreamIds[0].m_achStreamId, sizeof stop.m_vStreamIds[0].m_achStreamId, "pub-video");
  stop.m_strSdp = Header("0 1") + Media("application", "0", "") + Media("audio", "1", "sendonly") +
                  Media("video", "2", "inactive", "", "0");
  ASSERT_EQ(InactiveSdpStreams(session_, stop, 1), 1);
  EXPECT_EQ(session_->m_tOffer.m_vMedias[2].m_bInactive, 1);
  const TSdpMedia& answer = session_->m_tAnswer.m_vMedias[2];
  EXPECT_EQ(answer.m_bInactive, 1);
  EXPECT_EQ(answer.m_strMid, "");
  EXPECT_EQ(answer.m_strText, "m=video 0 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:uf2\r\n"
                              "a=ice-pwd:pw2\r\na=setup:actpass\r\na=mid:2\r\na=inactive\r\n");
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[2]), "");
  EXPECT_EQ(session_->m_tAnswer.m_tHeader.m_strBundle, "a=group:BUNDLE 0 1\r\n");

  // A new stream in the stopped slot (a new mid) is sent in its place.
  const std::string offer = Header("0 1 4") + Media("application", "0", "") + Media("audio", "1", "sendonly") +
                            Media("video", "4", "sendonly");
  std::vector<TRtcStreamRids> infos{Info("0", "pub-data"), Info("1", "pub-audio"), Info("4", "pub-screen")};
  Offer(offer, infos);
  EXPECT_EQ(Mids(infos), (Strings{"4"}));
  EXPECT_EQ(Increments(*session_), (std::vector<int32_t>{2}));
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[2]), "pub-screen");
  EXPECT_EQ(session_->m_tOffer.m_vMedias[2].m_strMid, "4");
}

TEST_F(SdpPublishTest, PublishStopErrors) {
  FirstOfferAndAnswer();
  TRtcStreamIdList stop{};
  EXPECT_EQ(InactiveSdpStreams(session_, stop, 1), 0);  // no stream ids
  stop.m_vStreamIds.resize(1);
  snprintf(stop.m_vStreamIds[0].m_achStreamId, sizeof stop.m_vStreamIds[0].m_achStreamId, "pub-video");
  EXPECT_EQ(InactiveSdpStreams(session_, stop, 1), 0);  // no SDP of the application
  stop.m_strSdp = Header() + Media("audio", "1", "sendonly");
  EXPECT_EQ(InactiveSdpStreams(session_, stop, 1), 0);  // m-section count differs
  EXPECT_EQ(session_->m_tAnswer.m_vMedias[2].m_bInactive, 0);
}

// ---------------------------------------------------------------- subscribe

// The server's partial subscribe offer of n streams.
std::string ServerOffer(const std::vector<std::string>& mids) {
  std::string sdp = "v=0\r\no=- 5 5 IN IP4 10.0.0.1\r\ns=sub\r\nt=0 0\r\na=fingerprint:sha-256 SUB\r\n";
  bool first = true;
  for (const auto& mid : mids) {
    sdp += Media("video", mid, "sendonly",
                 first ? "a=candidate:1 udp 1 10.0.0.1 5000 typ host\r\na=end-of-candidates\r\n" : "");
    first = false;
  }
  return sdp;
}

class SdpSubscribeTest : public SdpManagerTest {
 protected:
  void ServerOffers(const std::vector<std::string>& mids, const std::vector<std::string>& stream_ids) {
    ASSERT_EQ(SetSdpSession(session_, kSdpRoleSubscriber, 0), 1);
    std::vector<TRtcStreamRids> infos;
    for (const auto& id : stream_ids) infos.push_back(Info("", id));
    ASSERT_EQ(AddSdpStreams(session_, 1, 0, ServerOffer(mids), infos, 0), 1);
  }
  // The media engine's complete answer to the session's offer.
  std::string UpperAnswer() {
    std::string sdp = Header();
    for (const auto& media : session_->m_tOffer.m_vMedias) sdp += Media("video", media.m_strMid, "recvonly");
    return sdp;
  }
};

TEST_F(SdpSubscribeTest, PartialOfferGetsLocalMidsAndTheBundle) {
  ServerOffers({"srv-a", "srv-b"}, {"A", "B"});
  const TSdpContent& offer = session_->m_tOffer;
  ASSERT_EQ(offer.m_vMedias.size(), 4u);
  EXPECT_EQ(offer.m_tHeader.m_strBundle, "a=group:BUNDLE data prob 2 3\r\n");
  EXPECT_EQ(offer.m_vMedias[2].m_strMid, "2");
  EXPECT_EQ(GetSdpAttrValue(offer.m_vMedias[3].m_strText, "a=mid"), "3");
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[2]), "A");
  EXPECT_EQ(sdptest::Mid(session_->m_vStreamExtras[3]), "3");
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[3]), "B");
  EXPECT_EQ(Increments(*session_), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(session_->m_tAnswer.m_vMedias.size(), 4u);
  // The first offer brings the session lines and the data channel's ICE lines.
  EXPECT_EQ(offer.m_tHeader.m_strRestPart, "v=0\r\no=- 5 5 IN IP4 10.0.0.1\r\ns=sub\r\nt=0 0\r\n");
  EXPECT_EQ(offer.m_tHeader.m_strFingerprint, "a=fingerprint:sha-256 SUB\r\n");
  EXPECT_EQ(offer.m_vMedias[0].m_strText,
            std::string(kSdpDataChannelMedia) +
                "a=ice-ufrag:ufsrv-a\r\na=ice-pwd:pwsrv-a\r\na=candidate:1 udp 1 10.0.0.1 5000 typ host\r\n"
                "a=end-of-candidates\r\n");

  std::string complete;
  ASSERT_EQ(GetSdpStreams(session_, 1, 1, complete, session_->m_vStreamExtras), 1);
  EXPECT_EQ(complete.find("a=group:BUNDLE data prob 2 3\r\nm=application"), complete.find("a=group"));
  EXPECT_NE(complete.find("a=mid:prob\r\n"), std::string::npos);
}

TEST_F(SdpSubscribeTest, FirstOfferWithoutSessionLinesGetsGeneratedOnes) {
  ASSERT_EQ(SetSdpSession(session_, kSdpRoleSubscriber, 0), 1);
  std::vector<TRtcStreamRids> infos{Info("", "A")};
  ASSERT_EQ(AddSdpStreams(session_, 1, 0, Media("video", "x", "sendonly"), infos, 0), 1);
  const std::string& rest = session_->m_tOffer.m_tHeader.m_strRestPart;
  EXPECT_EQ(rest.rfind("v=0\r\no=- 1046160025612487498+", 0), 0u);
  EXPECT_NE(rest.find(" IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"), std::string::npos);
}

TEST_F(SdpSubscribeTest, CompleteAnswerBecomesThePartialAnswerOfTheNewStreams) {
  ServerOffers({"srv-a", "srv-b"}, {"A", "B"});
  std::vector<TRtcStreamRids> infos = session_->m_vStreamExtras;  // what was handed up
  ASSERT_EQ(SetSdpSession(session_, kSdpRoleSubscriber, 0), 1);
  ASSERT_EQ(AddSdpStreams(session_, 0, 1, UpperAnswer(), infos, 0), 1);
  EXPECT_EQ(Mids(infos), (Strings{"2", "3"}));
  EXPECT_TRUE(session_->m_listIncrementIndexs.empty());
  std::string partial;
  ASSERT_EQ(GetSdpStreams(session_, 0, 0, partial, infos), 1);
  EXPECT_EQ(partial, Media("video", "2", "recvonly") + Media("video", "3", "recvonly"));

  // Nothing waits any more: the same answer again has nothing to send.
  std::vector<TRtcStreamRids> again = session_->m_vStreamExtras;
  ASSERT_EQ(AddSdpStreams(session_, 0, 1, UpperAnswer(), again, 0), 1);
  EXPECT_TRUE(again.empty());
}

TEST_F(SdpSubscribeTest, AnswerStopsAtAWaitingStreamWithoutStreamId) {
  ServerOffers({"srv-a", "srv-b"}, {"A", "B"});
  std::vector<TRtcStreamRids> infos = session_->m_vStreamExtras;
  memset(infos[3].m_achStreamId, 0, sizeof infos[3].m_achStreamId);
  ASSERT_EQ(AddSdpStreams(session_, 0, 1, UpperAnswer(), infos, 0), 1);
  EXPECT_EQ(Mids(infos), (Strings{"2"}));
  EXPECT_EQ(Increments(*session_), (std::vector<int32_t>{3}));
}

TEST_F(SdpSubscribeTest, SubscribeStopMakesTheSlotInactiveAndTheNextOfferReusesIt) {
  ServerOffers({"srv-a", "srv-b"}, {"A", "B"});
  std::vector<TRtcStreamRids> infos = session_->m_vStreamExtras;
  ASSERT_EQ(AddSdpStreams(session_, 0, 1, UpperAnswer(), infos, 0), 1);

  TRtcStreamIdList stop{};
  stop.m_vStreamIds.resize(2);
  snprintf(stop.m_vStreamIds[0].m_achStreamId, sizeof stop.m_vStreamIds[0].m_achStreamId, "A");
  snprintf(stop.m_vStreamIds[1].m_achStreamId, sizeof stop.m_vStreamIds[1].m_achStreamId, "unknown");
  ASSERT_EQ(InactiveSdpStreams(session_, stop, 0), 1);
  EXPECT_EQ(session_->m_tOffer.m_vMedias[2].m_bInactive, 1);
  EXPECT_TRUE(IsSdpPortZero(session_->m_tOffer.m_vMedias[2]));
  EXPECT_TRUE(HasSdpInactive(session_->m_tAnswer.m_vMedias[2]));
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[2]), "");
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[3]), "B");

  // The next offered stream takes the stopped slot and keeps its mid "2".
  std::vector<TRtcStreamRids> next{Info("", "C")};
  ASSERT_EQ(AddSdpStreams(session_, 1, 0, ServerOffer({"srv-c"}), next, 0), 1);
  ASSERT_EQ(session_->m_tOffer.m_vMedias.size(), 4u);
  EXPECT_EQ(session_->m_tOffer.m_vMedias[2].m_strMid, "2");
  EXPECT_EQ(GetSdpAttrValue(session_->m_tOffer.m_vMedias[2].m_strText, "a=mid"), "2");
  EXPECT_EQ(session_->m_tOffer.m_vMedias[2].m_bInactive, 0);
  EXPECT_EQ(StreamId(session_->m_vStreamExtras[2]), "C");
  EXPECT_EQ(Increments(*session_), (std::vector<int32_t>{2}));
  EXPECT_EQ(session_->m_tOffer.m_tHeader.m_strBundle, "a=group:BUNDLE data prob 2 3\r\n");

  TRtcStreamIdList none{};
  EXPECT_EQ(InactiveSdpStreams(session_, none, 0), 0);
}

TEST_F(SdpSubscribeTest, GetStreamsNeedsStreamInfos) {
  ServerOffers({"srv-a"}, {"A"});
  std::string out = "untouched";
  EXPECT_EQ(GetSdpStreams(session_, 1, 1, out, {}), 0);
  EXPECT_EQ(GetSdpStreams(session_, 1, 0, out, {}), 0);
  EXPECT_EQ(out, "untouched");
  // A stream info naming no m-section adds nothing.
  EXPECT_EQ(GetSdpStreams(session_, 1, 0, out, {Info("99", "x")}), 1);
  EXPECT_EQ(out, session_->m_tOffer.m_tHeader.m_strRestPart + "a=fingerprint:sha-256 SUB\r\n");
  EXPECT_EQ(ShowSdp(session_, 1), 1);
  EXPECT_EQ(ShowSdp(session_, 0), 1);
}

TEST_F(SdpSubscribeTest, RestartedIceReachesTheOffer) {
  ServerOffers({"srv-a"}, {"A"});
  TRtcIceRestartRsp ice{};
  snprintf(ice.m_achIceUfrag, sizeof ice.m_achIceUfrag, "R-UF");
  snprintf(ice.m_achIcePwd, sizeof ice.m_achIcePwd, "R-PW");
  ASSERT_EQ(SetSdpSession(session_, ice), 1);
  EXPECT_EQ(GetSdpAttrValue(session_->m_tOffer.m_vMedias[2].m_strText, "a=ice-ufrag"), "R-UF");
  EXPECT_EQ(GetSdpAttrValue(session_->m_tOffer.m_vMedias[0].m_strText, "a=ice-pwd"), "R-PW");
  // The probator placeholder has no ICE lines and stays as it was.
  EXPECT_EQ(session_->m_tOffer.m_vMedias[1].m_strText, kSdpProbatorMedia);
}

}  // namespace
