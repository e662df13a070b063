// The selective-forwarding rewrite of the test peers (testing/sdp_text.h):
// a simulcast offer split into one receive section per layer and the answer
// folded back, on a description shaped like the bridge's second offer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdp_text.h"

namespace mtrtcmptest {
namespace {

using mtrtcmp_testing::JoinSimulcastAnswer;
using mtrtcmp_testing::SdpText;
using mtrtcmp_testing::SimulcastSplit;
using mtrtcmp_testing::SplitSimulcastOffer;

// Ends every line, the last one included, with CRLF, the line ending SDP requires. The
// pass-through test compares a whole text built here, so the ending counts there too. An empty
// list gives an empty string.
std::string E2eSdpJoin(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The tests below rely on these numbers: id 10 carries the stream id (the rid), id 4 the mid, and
// id 11 the repaired stream id. Format 97 is the retransmission of 96, tied to it by apt=96. The
// audio's mid "1" equals the rid of the middle layer, so the split has a name clash to resolve.
const std::string kE2eSdpOffer = E2eSdpJoin({
    "v=0",
    "o=- 1 2 IN IP4 127.0.0.1",
    "s=-",
    "t=0 0",
    "a=group:BUNDLE 0 1",
    "m=video 9 UDP/TLS/RTP/SAVPF 96 97",
    "a=ice-ufrag:abcd",
    "a=mid:0",
    "a=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid",
    "a=extmap:10 urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id",
    "a=extmap:11 urn:ietf:params:rtp-hdrext:sdes:repaired-rtp-stream-id",
    "a=sendonly",
    "a=msid:ARDAMS ARDAMSv0",
    "a=rtpmap:96 VP8/90000",
    "a=rtcp-fb:96 nack",
    "a=rtpmap:97 rtx/90000",
    "a=fmtp:97 apt=96",
    "a=rid:0 send",
    "a=rid:1 send",
    "a=rid:2 send",
    "a=simulcast:send 0;1;2",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111",
    "a=mid:1",
    "a=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid",
    "a=sendrecv",
    "a=rtpmap:111 opus/48000/2",
    "a=ssrc:1234 cname:x",
});

// What a receiving connection answers to the split offer.
const std::string kE2eSdpLocalAnswer = E2eSdpJoin({
    "v=0",
    "o=- 7 2 IN IP4 127.0.0.1",
    "s=-",
    "t=0 0",
    "a=group:BUNDLE 0 1 2 r1",
    "m=video 9 UDP/TLS/RTP/SAVPF 96",
    "a=mid:0",
    "a=extmap:10 urn:ietf:params:rtp-hdrext:sdes:mid",
    "a=recvonly",
    "a=candidate:1 1 udp 2122063615 127.0.0.1 50103 typ host",
    "a=candidate:2 1 udp 2122063615 192.0.2.2 50104 typ host",
    "m=video 9 UDP/TLS/RTP/SAVPF 96",
    "a=mid:1",
    "a=extmap:10 urn:ietf:params:rtp-hdrext:sdes:mid",
    "a=recvonly",
    "m=video 9 UDP/TLS/RTP/SAVPF 96",
    "a=mid:2",
    "a=extmap:10 urn:ietf:params:rtp-hdrext:sdes:mid",
    "a=recvonly",
    "m=audio 9 UDP/TLS/RTP/SAVPF 111",
    "a=mid:r1",
    "a=extmap:10 urn:ietf:params:rtp-hdrext:sdes:mid",
    "a=recvonly",
});

// Matches the whole line, without its CRLF. The checks with SdpHasLine pass only the beginning of
// a line, so the two are not interchangeable.
bool E2eSdpHas(const mtrtcmp_testing::SdpLines& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// Walks the round trip: the offer is split, a ready-made local answer stands for the receiving
// connection, and the join folds it back with what the split recorded. The same split object must
// therefore reach the join unchanged.
TEST(E2eSdpTextTest, SimulcastOfferSplitsIntoOneSectionPerLayerAndTheAnswerFoldsBack) {
  SimulcastSplit split;
  std::string error;
  ASSERT_TRUE(SplitSimulcastOffer(kE2eSdpOffer, &split, &error)) << error;
  EXPECT_TRUE(split.split);
  EXPECT_EQ(split.layers, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(split.ridExtId, 10);
  EXPECT_EQ(split.midExtId, 4);

  const SdpText local = SdpText::Parse(split.localOffer);
  // The layers' sections take their rids 0, 1 and 2 as mids. The audio's own mid "1" would then
  // name two sections, so it becomes "r1" until the answer is folded back.
  EXPECT_TRUE(E2eSdpHas(local.session, "a=group:BUNDLE 0 1 2 r1"));
  // Three layers and one audio section; the indexing below, up to media[3], depends on this count.
  ASSERT_EQ(local.media.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const auto& layer = local.media[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(mtrtcmp_testing::SdpMid(layer), std::to_string(i));
    // This is what routes the layers: the sender still writes the rid under id 10, but the
    // receiver is told that id 10 is the mid. A packet marked "2" there thus belongs to the
    // section with mid 2.
    EXPECT_TRUE(E2eSdpHas(layer, "a=extmap:10 urn:ietf:params:rtp-hdrext:sdes:mid"));
    EXPECT_TRUE(E2eSdpHas(layer, "a=sendonly"));
    // Id 4 has to go because the sender writes the one mid "0" there for all three layers, which
    // would point each of them at the first section. The space after the number keeps "a=extmap:4
    // " from matching an id such as 40.
    for (const char* gone : {"a=rid:", "a=simulcast:", "a=msid:", "a=extmap:4 ", "a=extmap:11 "}) {
      EXPECT_FALSE(mtrtcmp_testing::SdpHasLine(layer, gone)) << gone;
    }
  }
  const auto& audio = local.media[3];
  EXPECT_EQ(mtrtcmp_testing::SdpMid(audio), "r1");
  // Bundled sections share one numbering of extensions, so id 10 must mean the mid in the audio
  // section as well.
  EXPECT_TRUE(E2eSdpHas(audio, "a=extmap:10 urn:ietf:params:rtp-hdrext:sdes:mid"));
  EXPECT_TRUE(E2eSdpHas(audio, "a=ssrc:1234 cname:x"));

  std::string joined;
  ASSERT_TRUE(JoinSimulcastAnswer(kE2eSdpLocalAnswer, split, &joined, &error)) << error;
  const SdpText answer = SdpText::Parse(mtrtcmp_testing::KeepLoopbackCandidates(joined));
  EXPECT_TRUE(E2eSdpHas(answer.session, "a=group:BUNDLE 0 1"));
  ASSERT_EQ(answer.media.size(), 2u);
  const auto& video = answer.media[0];
  EXPECT_EQ(mtrtcmp_testing::SdpMid(video), "0");
  // The local answer knows id 10 only as the mid and has no id 4, so both original meanings must
  // come from the split's ridExtId and midExtId. The layers return as receiving rids, mirroring
  // the offer's send lines.
  for (const char* line : {"a=extmap:10 urn:ietf:params:rtp-hdrext:sdes:rtp-stream-id",
                           "a=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid", "a=rid:0 recv", "a=rid:1 recv",
                           "a=rid:2 recv", "a=simulcast:recv 0;1;2",
                           "a=candidate:1 1 udp 2122063615 127.0.0.1 50103 typ host"}) {
    EXPECT_TRUE(E2eSdpHas(video, line)) << line;
  }
  EXPECT_FALSE(mtrtcmp_testing::SdpHasLine(video, "a=candidate:2 ")) << "only loopback candidates leave";
  EXPECT_EQ(mtrtcmp_testing::SdpMid(answer.media[1]), "1");
  EXPECT_TRUE(E2eSdpHas(answer.media[1], "a=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid"));
}

// Retransmissions of a layer travel on an SSRC of their own that names no
// layer the receiving sections know (the repaired stream id does not
// survive the split), so the receiver could not place them and the sender
// would count them lost. The layers' sections offer no retransmission
// format: the sender then repeats lost packets on the layer's own SSRC.
TEST(E2eSdpTextTest, LayerSectionsOfferNoRetransmissionFormat) {
  SimulcastSplit split;
  std::string error;
  ASSERT_TRUE(SplitSimulcastOffer(kE2eSdpOffer, &split, &error)) << error;
  const SdpText local = SdpText::Parse(split.localOffer);
  ASSERT_EQ(local.media.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    const auto& layer = local.media[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    // The format list shrinks from "96 97" to "96". Dropping only the attributes of 97 would leave
    // the media line naming a format that nothing describes.
    EXPECT_EQ(layer.front(), "m=video 9 UDP/TLS/RTP/SAVPF 96");
    EXPECT_TRUE(E2eSdpHas(layer, "a=rtpmap:96 VP8/90000"));
    EXPECT_TRUE(E2eSdpHas(layer, "a=rtcp-fb:96 nack"));
    for (const char* gone : {"a=rtpmap:97", "a=fmtp:97", "a=rtcp-fb:97"}) {
      EXPECT_FALSE(mtrtcmp_testing::SdpHasLine(layer, gone)) << gone;
    }
  }
  // A section without retransmission formats stays as it is.
  const mtrtcmp_testing::SdpLines audio = SdpText::Parse(kE2eSdpOffer).media[1];
  EXPECT_EQ(mtrtcmp_testing::SdpWithoutRtx(audio), audio);
}

TEST(E2eSdpTextTest, OfferWithoutSimulcastPassesUnchangedAndOneWithoutStreamIdsIsRefused) {
  const std::string plain = E2eSdpJoin({"v=0", "a=group:BUNDLE 0", "m=audio 9 UDP/TLS/RTP/SAVPF 111", "a=mid:0"});
  SimulcastSplit split;
  std::string error;
  ASSERT_TRUE(SplitSimulcastOffer(plain, &split, &error)) << error;
  EXPECT_FALSE(split.split);
  EXPECT_EQ(split.localOffer, plain);
  std::string joined;
  // With split.split false the join hands the answer back untouched. The word "answer" is no SDP
  // at all, so equality shows that the text is not parsed and rebuilt on the way.
  ASSERT_TRUE(JoinSimulcastAnswer("answer", split, &joined, &error));
  EXPECT_EQ(joined, "answer");

  const std::string noRidExtension =
      E2eSdpJoin({"v=0", "m=video 9 UDP/TLS/RTP/SAVPF 96", "a=mid:0", "a=simulcast:send 0;1;2"});
  // The simulcast line names three layers, but no extmap line gives the stream id a number, so
  // arriving packets could not be told apart by layer. The split must fail and say why.
  EXPECT_FALSE(SplitSimulcastOffer(noRidExtension, &split, &error));
  EXPECT_FALSE(error.empty());
}

// A peer that hands out only its loopback candidates answers once each
// transport has one: a bundle's first section carries the others, a rejected
// section needs none, and a TCP or non-loopback candidate does not count.
TEST(E2eSdpTextTest, EveryTransportHasALoopbackCandidateOnlyWhenEachOwnTransportHasOne) {
  // The three candidates isolate one property each: the first is UDP on loopback, the second UDP
  // on another address, the third on loopback but TCP.
  const std::string loopback = "a=candidate:1 1 udp 2122063615 127.0.0.1 44207 typ host generation 0";
  const std::string other = "a=candidate:2 1 udp 2122194687 192.0.2.2 50163 typ host generation 0";
  const std::string tcp = "a=candidate:3 1 tcp 1518083839 127.0.0.1 9 typ host tcptype active generation 0";
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool ready;
  };
  // In the second case the loopback candidate sits in the bundle's second section and does not
  // count, since the first section carries the transport. Without a group line each section is a
  // transport of its own. Port 0 marks the rejected section. A description without sections is not
  // ready, although no transport in it lacks a candidate.
  const std::vector<Case> cases = {
      {"a bundle whose first section has it", {"v=0", "a=group:BUNDLE 0 1", "m=audio 9 UDP/TLS/RTP/SAVPF 111",
                                                "a=mid:0", loopback, "m=video 9 UDP/TLS/RTP/SAVPF 96", "a=mid:1"},
       true},
      {"a bundle whose first section has only another address's",
       {"v=0", "a=group:BUNDLE 0 1", "m=audio 9 UDP/TLS/RTP/SAVPF 111", "a=mid:0", other,
        "m=video 9 UDP/TLS/RTP/SAVPF 96", "a=mid:1", loopback},
       false},
      {"a loopback TCP candidate", {"v=0", "m=audio 9 UDP/TLS/RTP/SAVPF 111", "a=mid:0", tcp}, false},
      {"two transports, one without", {"v=0", "m=audio 9 UDP/TLS/RTP/SAVPF 111", "a=mid:0", loopback,
                                        "m=video 9 UDP/TLS/RTP/SAVPF 96", "a=mid:1", other},
       false},
      {"two transports, each with", {"v=0", "m=audio 9 UDP/TLS/RTP/SAVPF 111", "a=mid:0", loopback,
                                      "m=video 9 UDP/TLS/RTP/SAVPF 96", "a=mid:1", loopback},
       true},
      {"a rejected section beside", {"v=0", "m=audio 9 UDP/TLS/RTP/SAVPF 111", "a=mid:0", loopback,
                                      "m=video 0 UDP/TLS/RTP/SAVPF 96", "a=mid:1"},
       true},
      {"no section", {"v=0", "s=-"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mtrtcmp_testing::SdpEveryTransportHasLoopbackCandidate(E2eSdpJoin(c.lines)), c.ready) << c.what;
  }
}

}  // namespace
}  // namespace mtrtcmptest
