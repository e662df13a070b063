// SDP session store and SDP text helpers.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sdp_fixture.h"
#include "sdp_session.h"

namespace {

using sdptest::Header;
using sdptest::Media;
using sdptest::SdpManagerTest;

// ---------------------------------------------------------------- text helpers

struct AttrValueCase {
  const char* name;
  std::string sdp;
  std::string attr;
  std::string value;  // expected GetSdpAttrValue
  int replaced;       // expected ReplaceSdpAttrValue(..., "NEW")
  std::string after;  // text after the replacement
};

TEST(SdpTextTest, AttributeValueIsReadAndReplacedUpToTheLineEnd) {
  const AttrValueCase cases[] = {
      {"plain", "a=mid:0\r\na=x\r\n", "a=mid", "0", 1, "a=mid:NEW\r\na=x\r\n"},
      {"first of two", "a=mid:1\r\na=mid:2\r\n", "a=mid", "1", 1, "a=mid:NEW\r\na=mid:2\r\n"},
      {"missing name", "a=setup:actpass\r\n", "a=mid", "", 0, "a=setup:actpass\r\n"},
      {"missing line end", "a=mid:7", "a=mid", "", 0, "a=mid:7"},
      {"value with blanks", "a=ice-pwd:a b c\r\n", "a=ice-pwd", "a b c", 1, "a=ice-pwd:NEW\r\n"},
      // The name directly followed by its line end has an empty value; the
      // replacement goes in front of the line end and nothing else moves.
      {"empty value", "a=mid\r\nrest\r\n", "a=mid", "", 1, "a=midNEW\r\nrest\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetSdpAttrValue(c.sdp, c.attr), c.value);
    std::string text = c.sdp;
    EXPECT_EQ(ReplaceSdpAttrValue(text, c.attr, "NEW"), c.replaced);
    EXPECT_EQ(text, c.after);
  }
}

TEST(SdpTextTest, AttributeLinesAreFoundCopiedAndErasedThroughTheirLineFeed) {
  const std::string sdp = "a=one:1\r\na=two:2\r\na=two:3\r\n";
  std::string line = "kept";
  EXPECT_EQ(GetSdpAttr(sdp, "a=none", line), 0);
  EXPECT_EQ(line, "kept");
  EXPECT_EQ(GetSdpAttr(sdp, "a=two", line), 1);
  EXPECT_EQ(line, "a=two:2\r\n");

  std::string text = sdp;
  EXPECT_EQ(GetAndEraseSdpAttr(text, "a=two", line), 1);
  EXPECT_EQ(line, "a=two:2\r\n");
  EXPECT_EQ(text, "a=one:1\r\na=two:3\r\n");
  EXPECT_EQ(EraseSdpAttr(text, "a=one"), 1);
  EXPECT_EQ(text, "a=two:3\r\n");
  EXPECT_EQ(EraseSdpAttr(text, "a=one"), 0);
  std::string no_line_feed = "a=one:1";
  EXPECT_EQ(EraseSdpAttr(no_line_feed, "a=one"), 0);
  EXPECT_EQ(no_line_feed, "a=one:1");
}

TEST(SdpTextTest, IceAttributesAreCopiedFirstOfEachKindInFixedOrder) {
  TSdpMedia media;
  media.m_strText =
      "m=video 9 X 96\r\na=ice-options:trickle\r\na=candidate:1 udp 1 1.2.3.4 5 typ host\r\n"
      "a=candidate:2 udp 1 1.2.3.4 6 typ host\r\na=ice-pwd:PW\r\na=ice-ufrag:UF\r\n";
  std::string out = "x\r\n";
  CopySdpIceAttrs(media, out);
  EXPECT_EQ(out,
            "x\r\na=ice-ufrag:UF\r\na=ice-pwd:PW\r\na=candidate:1 udp 1 1.2.3.4 5 typ host\r\n"
            "a=ice-options:trickle\r\n");
}

TEST(SdpTextTest, SetSdpMidReplacesOrAppendsTheMidLine) {
  TSdpMedia with_mid{"m=video 9 X 96\r\na=mid:v1\r\na=sendonly\r\n", "v1", 0};
  SetSdpMid(with_mid, "5");
  EXPECT_EQ(with_mid.m_strText, "m=video 9 X 96\r\na=mid:5\r\na=sendonly\r\n");
  EXPECT_EQ(with_mid.m_strMid, "5");

  TSdpMedia without_mid{"m=video 9 X 96\r\na=sendonly\r\n", "", 0};
  SetSdpMid(without_mid, "6");
  EXPECT_EQ(without_mid.m_strText, "m=video 9 X 96\r\na=sendonly\r\na=mid:6\r\n");
  EXPECT_EQ(without_mid.m_strMid, "6");

  // A last line without its line end keeps its own line.
  TSdpMedia unterminated{"m=video 9 X 96\r\na=sendonly", "", 0};
  SetSdpMid(unterminated, "7");
  EXPECT_EQ(unterminated.m_strText, "m=video 9 X 96\r\na=sendonly\r\na=mid:7\r\n");
}

TEST(SdpTextTest, BundleMidGoesBeforeTheLastLineEnd) {
  TSdpContent content;
  content.m_tHeader.m_strBundle = kSdpPlaceholderBundle;
  AddSdpBundleMid(content, "2");
  EXPECT_EQ(content.m_tHeader.m_strBundle, "a=group:BUNDLE data prob 2\r\n");
  AddSdpBundleMid(content, "3");
  EXPECT_EQ(content.m_tHeader.m_strBundle, "a=group:BUNDLE data prob 2 3\r\n");

  TSdpContent empty;
  AddSdpBundleMid(empty, "2");
  EXPECT_EQ(empty.m_tHeader.m_strBundle, "");
  TSdpContent no_line_end;
  no_line_end.m_tHeader.m_strBundle = "a=group:BUNDLE 0";
  AddSdpBundleMid(no_line_end, "2");
  EXPECT_EQ(no_line_end.m_tHeader.m_strBundle, "a=group:BUNDLE 0");
}

TEST(SdpTextTest, PortZeroAndInactiveAreRecognised) {
  struct Case {
    const char* text;
    bool port_zero;
    bool inactive;
  } cases[] = {
      {"m=video 0 UDP/TLS/RTP/SAVPF 96\r\na=inactive\r\n", true, true},
      {"m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=sendonly\r\n", false, false},
      {"m=video 00 UDP 96\r\n", false, false},
      {"m=video", false, false},
      {"m=video 0", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TSdpMedia media{c.text, "", 0};
    EXPECT_EQ(IsSdpPortZero(media), c.port_zero);
    EXPECT_EQ(HasSdpInactive(media), c.inactive);
  }
}

TEST(SdpTextTest, InactiveStreamsZeroesThePortAndTurnsTheDirection) {
  struct Case {
    const char* name;
    std::string text;
    int result;
    std::string after;
  } cases[] = {
      {"recvonly first", "m=video 9 X 96\r\na=sendonly\r\na=recvonly\r\n", 1,
       "m=video 0 X 96\r\na=sendonly\r\na=inactive\r\n"},
      {"sendonly", "m=audio 9 X 111\r\na=sendonly\r\n", 1, "m=audio 0 X 111\r\na=inactive\r\n"},
      {"sendrecv", "m=audio 9 X 111\r\na=sendrecv\r\n", 1, "m=audio 0 X 111\r\na=inactive\r\n"},
      // Without a direction the mark and the port stay changed.
      {"no direction", "m=audio 9 X 111\r\na=mid:1\r\n", 0, "m=audio 0 X 111\r\na=mid:1\r\n"},
      // A broken m-line keeps its text but is still marked.
      {"no port", "m=audio\r\na=sendonly\r\n", 1, "m=audio\r\na=inactive\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSdpMedia media{c.text, "1", 0};
    EXPECT_EQ(InactiveStreams(&media), c.result);
    EXPECT_EQ(media.m_strText, c.after);
    EXPECT_EQ(media.m_bInactive, 1);
  }
  TSdpMedia already{"m=audio 0 X 111\r\na=inactive\r\n", "1", 1};
  EXPECT_EQ(InactiveStreams(&already), 0);
  EXPECT_EQ(already.m_strText, "m=audio 0 X 111\r\na=inactive\r\n");
  EXPECT_EQ(InactiveStreams(nullptr), 0);
}

TEST(SdpTextTest, ParseSplitsHeaderLinesAndMediaSections) {
  const std::string sdp = Header("0 1") + "a=fingerprint:sha-256 AB\r\na=ice-lite\r\n" + Media("audio", "0", "sendonly") +
                          Media("video", "1", "inactive") + Media("video", "", "recvonly");
  TSdpContent content;
  ParseSdpString(sdp, content);
  EXPECT_EQ(content.m_tHeader.m_strRestPart, "v=0\r\no=- 42 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=msid-semantic: WMS\r\n");
  EXPECT_EQ(content.m_tHeader.m_strBundle, "a=group:BUNDLE 0 1\r\n");
  EXPECT_EQ(content.m_tHeader.m_strFingerprint, "a=fingerprint:sha-256 AB\r\n");
  EXPECT_EQ(content.m_tHeader.m_strIceLite, "a=ice-lite\r\n");
  ASSERT_EQ(content.m_vMedias.size(), 3u);
  EXPECT_EQ(content.m_vMedias[0].m_strText, Media("audio", "0", "sendonly"));
  EXPECT_EQ(content.m_vMedias[0].m_strMid, "0");
  EXPECT_EQ(content.m_vMedias[0].m_bInactive, 0);
  EXPECT_EQ(content.m_vMedias[1].m_strMid, "1");
  EXPECT_EQ(content.m_vMedias[1].m_bInactive, 1);
  EXPECT_EQ(content.m_vMedias[2].m_strMid, "");

  std::string joined = content.m_tHeader.m_strRestPart + content.m_tHeader.m_strBundle;
  for (const auto& media : content.m_vMedias) joined += media.m_strText;
  EXPECT_EQ(joined.size() + content.m_tHeader.m_strFingerprint.size() + content.m_tHeader.m_strIceLite.size(),
            sdp.size());
}

TEST(SdpTextTest, ParseWithoutMediaLeavesTheContentEmpty) {
  TSdpContent content;
  content.m_tHeader.m_strBundle = "old";
  content.m_vMedias.push_back(TSdpMedia{"m=x", "", 0});
  ParseSdpString("v=0\r\ns=-\r\n", content);
  EXPECT_TRUE(content.m_vMedias.empty());
  EXPECT_EQ(content.m_tHeader.m_strBundle, "");
  EXPECT_EQ(content.m_tHeader.m_strRestPart, "");
}

TEST(SdpTextTest, GenerateCompletesMissingSessionLinesWithOneProcessCounter) {
  std::string first;
  TSdpHeader::Generate(first);
  int n1 = 0, n1b = 0;
  ASSERT_EQ(sscanf(first.c_str(), "v=0\r\no=- 1046160025612487498+%d %d IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n", &n1, &n1b),
            2);
  EXPECT_EQ(n1, n1b);
  char expected[160];
  snprintf(expected, sizeof expected, "v=0\r\no=- 1046160025612487498+%d %d IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n", n1,
           n1);
  EXPECT_EQ(first, expected);

  std::string second = "s=x\r\n";
  TSdpHeader::Generate(second);
  snprintf(expected, sizeof expected, "s=x\r\nv=0\r\no=- 1046160025612487498+%d %d IN IP4 127.0.0.1\r\nt=0 0\r\n",
           n1 + 1, n1 + 1);
  EXPECT_EQ(second, expected);

  std::string complete = "v=0\r\no=- 1 1 IN IP4 1.1.1.1\r\ns=-\r\nt=0 0\r\n";
  const std::string before = complete;
  TSdpHeader::Generate(complete);
  EXPECT_EQ(complete, before);
}

TEST(SdpTextTest, LoggedSdpHasTheIcePasswordsMasked) {
  const std::string sdp = "v=0\r\na=ice-pwd:top\r\nm=audio 9 X 111\r\na=ice-ufrag:uf\r\na=ice-pwd:secret1\r\n"
                          "m=video 9 X 96\r\na=ice-pwd:secret2";
  EXPECT_EQ(SdpForLog(sdp),
            "v=0\r\na=ice-pwd:******\r\nm=audio 9 X 111\r\na=ice-ufrag:uf\r\na=ice-pwd:******\r\n"
            "m=video 9 X 96\r\na=ice-pwd:******");
  EXPECT_EQ(SdpForLog("a=ice-pwd"), "a=ice-pwd");
  EXPECT_EQ(SdpForLog("no password\r\n"), "no password\r\n");
}

// ---------------------------------------------------------------- store

TEST(SdpStoreTest, WithoutTheManagerEveryOperationFails) {
  UninitSdpManager();
  EXPECT_FALSE(IsSdpManagerUp());
  EXPECT_EQ(CreateSdpSession("tp"), 0);
  EXPECT_EQ(FindSdpSession("tp"), nullptr);
  EXPECT_EQ(DestroySdpSession("tp"), 0);
  TSdpSession session;
  std::vector<TRtcStreamRids> infos{sdptest::Info("0", "s")};
  EXPECT_EQ(SetSdpSession(&session, kSdpRoleSubscriber, 0), 0);
  EXPECT_EQ(session.m_nRole, kSdpRoleUnknown);
  EXPECT_EQ(AddSdpStreams(&session, 1, 1, Media("audio", "0", "sendonly"), infos, 0), 0);
  std::string out;
  EXPECT_EQ(GetSdpStreams(&session, 1, 1, out, infos), 0);
  EXPECT_EQ(ShowSdp(&session, 1), 0);
}

TEST(SdpStoreTest, SessionsAreKeyedByTransportIdFirstMatchWins) {
  ASSERT_EQ(InitSdpManager(), 1);
  EXPECT_EQ(InitSdpManager(), 1);  // a second start keeps the store
  EXPECT_EQ(FindSdpSession(""), nullptr);
  EXPECT_EQ(FindSdpSession("tp-a"), nullptr);
  ASSERT_EQ(CreateSdpSession("tp-a"), 1);
  ASSERT_EQ(CreateSdpSession("tp-a"), 1);  // not looked for: a second session
  ASSERT_EQ(CreateSdpSession("tp-b"), 1);
  EXPECT_EQ(SdpSessionCount(), 3u);

  TSdpSession* first = FindSdpSession("tp-a");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_nRole, kSdpRoleUnknown);
  EXPECT_EQ(first->m_bSlides, 0);
  EXPECT_EQ(first->m_nDataChannelIndex, -1);
  first->m_bSlides = 7;
  EXPECT_EQ(FindSdpSession("tp-a"), first);

  EXPECT_EQ(DestroySdpSession("tp-a"), 1);
  TSdpSession* second = FindSdpSession("tp-a");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_bSlides, 0);
  EXPECT_EQ(DestroySdpSession("tp-a"), 1);
  EXPECT_EQ(DestroySdpSession("tp-a"), 0);
  EXPECT_NE(FindSdpSession("tp-b"), nullptr);

  // Stopping the manager frees what is left; a restart begins empty.
  EXPECT_EQ(UninitSdpManager(), 1);
  EXPECT_EQ(UninitSdpManager(), 1);
  ASSERT_EQ(InitSdpManager(), 1);
  EXPECT_EQ(FindSdpSession("tp-b"), nullptr);
  EXPECT_EQ(SdpSessionCount(), 0u);
  UninitSdpManager();
}

TEST_F(SdpManagerTest, SubscriberRoleAddsThePlaceholdersOnce) {
  ASSERT_EQ(SetSdpSession(session_, kSdpRoleSubscriber, 0), 1);
  EXPECT_EQ(session_->m_nRole, kSdpRoleSubscriber);
  ASSERT_EQ(session_->m_vStreamExtras.size(), 2u);
  EXPECT_EQ(sdptest::Mid(session_->m_vStreamExtras[0]), "data");
  EXPECT_EQ(sdptest::StreamId(session_->m_vStreamExtras[0]), "webrtc-datachannel-streamid");
  EXPECT_EQ(sdptest::Mid(session_->m_vStreamExtras[1]), "prob");
  EXPECT_EQ(sdptest::StreamId(session_->m_vStreamExtras[1]), "webrtc-probator-streamid");
  for (const auto& rid : session_->m_vStreamExtras[1].m_atRid) EXPECT_EQ(rid.m_byPayloadType, 255);
  for (const TSdpContent* content : {&session_->m_tOffer, &session_->m_tAnswer}) {
    EXPECT_EQ(content->m_tHeader.m_strBundle, "a=group:BUNDLE data prob\r\n");
    ASSERT_EQ(content->m_vMedias.size(), 2u);
    EXPECT_EQ(content->m_vMedias[0].m_strText, kSdpDataChannelMedia);
    EXPECT_EQ(content->m_vMedias[0].m_strMid, "data");
    EXPECT_EQ(content->m_vMedias[1].m_strText, kSdpProbatorMedia);
    EXPECT_EQ(content->m_vMedias[1].m_strMid, "prob");
    EXPECT_EQ(content->m_vMedias[1].m_bInactive, 0);
  }
  EXPECT_NE(std::string(kSdpProbatorMedia).find("a=extmap:5 http://www.ietf.org/id/"
                                                "draft-holmer-rmcat-transport-wide-cc-extensions-01\r\n"),
            std::string::npos);

  // Another role later keeps the first one but takes the slides flag.
  ASSERT_EQ(SetSdpSession(session_, kSdpRolePublisher, 1), 1);
  EXPECT_EQ(session_->m_nRole, kSdpRoleSubscriber);
  EXPECT_EQ(session_->m_bSlides, 1);
  EXPECT_EQ(session_->m_tOffer.m_vMedias.size(), 2u);
  EXPECT_EQ(AddDefaultSdpStreams(session_), 0);
  EXPECT_EQ(session_->m_vStreamExtras.size(), 2u);
}

TEST_F(SdpManagerTest, PublisherRoleAddsNothing) {
  ASSERT_EQ(SetSdpSession(session_, kSdpRolePublisher, 0), 1);
  EXPECT_EQ(session_->m_nRole, kSdpRolePublisher);
  EXPECT_TRUE(session_->m_vStreamExtras.empty());
  EXPECT_TRUE(session_->m_tOffer.m_vMedias.empty());
}

TEST_F(SdpManagerTest, NewSdpTextReplacesTheMediaTextsWhenTheCountsAgree) {
  ASSERT_EQ(SetSdpSession(session_, kSdpRoleSubscriber, 0), 1);
  const std::string same_count = Header() + Media("application", "x", "") + Media("video", "y", "recvonly");
  ASSERT_EQ(SetSdpSession(session_, same_count), 1);
  // A subscriber's answer takes the texts; mids and flags stay.
  EXPECT_EQ(session_->m_tAnswer.m_vMedias[0].m_strText, Media("application", "x", ""));
  EXPECT_EQ(session_->m_tAnswer.m_vMedias[0].m_strMid, "data");
  EXPECT_EQ(session_->m_tAnswer.m_vMedias[1].m_strText, Media("video", "y", "recvonly"));
  EXPECT_EQ(session_->m_tOffer.m_vMedias[0].m_strText, kSdpDataChannelMedia);

  const std::string other_count = Header() + Media("video", "y", "recvonly");
  ASSERT_EQ(SetSdpSession(session_, other_count), 1);
  EXPECT_EQ(session_->m_tAnswer.m_vMedias[0].m_strText, Media("application", "x", ""));
}

TEST_F(SdpManagerTest, IceRestartAnswerReplacesUfragAndPasswordOfTheRightSide) {
  ASSERT_EQ(SetSdpSession(session_, kSdpRolePublisher, 0), 1);
  session_->m_tAnswer.m_vMedias.push_back(TSdpMedia{Media("audio", "0", "recvonly"), "0", 0});
  session_->m_tAnswer.m_vMedias.push_back(TSdpMedia{"m=video 9 X 96\r\na=mid:1\r\n", "1", 0});
  session_->m_tOffer.m_vMedias.push_back(TSdpMedia{Media("audio", "0", "sendonly"), "0", 0});
  TRtcIceRestartRsp ice{};
  snprintf(ice.m_achTransportId, sizeof ice.m_achTransportId, "tp-1");
  snprintf(ice.m_achIceUfrag, sizeof ice.m_achIceUfrag, "NEWUF");
  snprintf(ice.m_achIcePwd, sizeof ice.m_achIcePwd, "NEWPW");
  ASSERT_EQ(SetSdpSession(session_, ice), 1);
  EXPECT_EQ(GetSdpAttrValue(session_->m_tAnswer.m_vMedias[0].m_strText, "a=ice-ufrag"), "NEWUF");
  EXPECT_EQ(GetSdpAttrValue(session_->m_tAnswer.m_vMedias[0].m_strText, "a=ice-pwd"), "NEWPW");
  // An m-section without ICE lines stays as it was; the offer is not touched.
  EXPECT_EQ(session_->m_tAnswer.m_vMedias[1].m_strText, "m=video 9 X 96\r\na=mid:1\r\n");
  EXPECT_EQ(GetSdpAttrValue(session_->m_tOffer.m_vMedias[0].m_strText, "a=ice-ufrag"), "uf0");
}

}  // namespace
