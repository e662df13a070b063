// RtcTpReceiveText on the receive bench: a received text frame reaches the
// dispatcher of its class and the up-call of its message; frames the
// handler must drop reach nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "body_codec.h"
#include "codec_text.h"
#include "rtcadapter/rtcbodies.h"
#include "rtcadapter/rtcwire.h"
#include "rtcadaptertest/receive_bench.h"
#include "sdp_session.h"

namespace {

using rtcadaptertest::ReceiveBenchSent;
using rtcadaptertest::ReceiveBenchText;
using rtcadaptertest::ReceiveBenchUpCalls;

// Each case gets a bench of its own: it is brought up before the test body and taken down after
// it. Because SetUp uses ASSERT_TRUE, a bench that fails to come up ends the test before its body
// runs.
class ReceiveBenchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rtcadaptertest::ReceiveBenchUp()); }
  void TearDown() override { rtcadaptertest::ReceiveBenchDown(); }

  // The frame comes from the server, so the bench's own address goes into m_strTo. The branch
  // stays empty unless a case passes one; the frame with BR-1 on the bench's call is the one that
  // expects an auto_ack.
  static TMsgHeader ServerHeader(const char* msgid, const char* callid, const char* branch = "") {
    TMsgHeader header;
    header.m_strGuid = callid;
    header.m_strMsgId = msgid;
    header.m_strFrom = rtcadaptertest::kBenchServer;
    header.m_strTo = rtcadaptertest::kBenchLocal;
    header.m_strBranch = branch;
    header.m_nTsxVer = 1;
    header.m_nCseq = 3;
    return header;
  }
  template <class Record>
  static std::string Frame(const Record& record, const TMsgHeader& header) {
    std::string out;
    RtcBuildBody(record, header, out);
    return out;
  }
  // Just the header of each sent frame is read, so a comparison with this list checks which
  // messages went out and in what order, not their bodies.
  static std::vector<std::string> SentIds() {
    std::vector<std::string> ids;
    for (const auto& frame : ReceiveBenchSent()) {
      TMsgHeader header;
      RtcPeekHeader(frame.data(), frame.size(), header);
      ids.push_back(header.m_strMsgId);
    }
    return ids;
  }
};

// N is deduced from the array itself, so the limit given to snprintf is the real size of the
// field; longer text is cut and still terminated.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

TEST_F(ReceiveBenchTest, EachClassReachesItsUpCall) {
  TRtcRegRsp reg{};
  SetText(reg.m_achCallId, rtcadaptertest::kBenchRegCallId);
  reg.m_emResult = emRtcAuthSuccess;
  reg.m_nExpires = 3600;
  TRtcDisconnect bye{};
  SetText(bye.m_achCallId, rtcadaptertest::kBenchCallId);
  bye.m_emReason = emRtcReasonNormal;
  TRtcStreamDescList streams{};
  streams.m_bEnd = 1;
  streams.m_wStreamNum = 1;
  SetText(streams.m_atStream[0].m_achStreamId, "S1");
  TRtcRedirectInd redirect{};
  SetText(redirect.m_achCallId, "call-1");
  // A keepalive has no record to serialize, so its frame is built from the header alone rather
  // than through Frame.
  std::string keepalive;
  RtcBuildEmptyBody(ServerHeader("keepalive", rtcadaptertest::kBenchCallId), keepalive);

  // Both expected lists are compared whole, so an extra, missing or reordered entry fails the
  // case. The unknown call-7 appears twice with different outcomes: redirect_ind is still handed
  // up, while streamlist_notify gives no up-call and is answered with a bye.
  struct Case {
    const char* name;
    std::string frame;
    std::vector<std::string> ups;
    std::vector<std::string> sent;
  } cases[] = {
      {"register_rsp", Frame(reg, ServerHeader("register_rsp", rtcadaptertest::kBenchRegCallId)), {"reg:1"}, {}},
      {"bye", Frame(bye, ServerHeader("bye", rtcadaptertest::kBenchCallId)), {"call:4"}, {}},
      {"keepalive", keepalive, {"call:6"}, {"keepalive_rsp"}},
      {"streamlist_notify with a branch",
       Frame(streams, ServerHeader("streamlist_notify", rtcadaptertest::kBenchCallId, "BR-1")), {"conf:9"},
       {"auto_ack"}},
      {"redirect_ind", Frame(redirect, ServerHeader("redirect_ind", "call-7")), {"without:0"}, {}},
      {"conference message of an unknown call", Frame(streams, ServerHeader("streamlist_notify", "call-7", "BR-2")),
       {}, {"bye"}},
      {"unknown message name", Frame(streams, ServerHeader("streamlist_notice", rtcadaptertest::kBenchCallId)), {}, {}},
      {"no call id", Frame(streams, ServerHeader("streamlist_notify", "")), {}, {}},
      {"not JSON", "callid=call-1 msgid=streamlist_notify", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rtcadaptertest::ReceiveBenchReset();
    ReceiveBenchText(c.frame.data(), c.frame.size());
    EXPECT_EQ(ReceiveBenchUpCalls(), c.ups);
    EXPECT_EQ(SentIds(), c.sent);
  }
}

// The server's answer to the bench's published offer is merged and handed up
// as the complete SDP of the publishing transport.
TEST_F(ReceiveBenchTest, PublishAnswerIsMergedIntoTheWaitingOffer) {
  TRtcSdpClientParam answer{};
  SetText(answer.m_achTransportId, rtcadaptertest::kBenchPubTransport);
  // The answer holds a single media section, with mid 1. The three medias expected after the merge
  // therefore cannot come from this text alone, and the server's ICE line has to land in the
  // section at index 1.
  answer.m_strSdp =
      "v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=-\r\nt=0 0\r\na=ice-lite\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 10.0.0.1\r\na=ice-ufrag:srv\r\na=mid:1\r\na=recvonly\r\n";
  answer.m_vStreamExtras = {MakeSdpStreamInfo("1", "pub-audio")};
  rtcadaptertest::ReceiveBenchReset();
  const std::string frame = Frame(answer, ServerHeader("sdp_pubanswer", "call-2"));
  ReceiveBenchText(frame.data(), frame.size());
  EXPECT_EQ(ReceiveBenchUpCalls(), std::vector<std::string>{"conf:18"});
  TSdpSession* session = FindSdpSession(rtcadaptertest::kBenchPubTransport);
  ASSERT_NE(session, nullptr);
  // Fatal on purpose, because the next checks index m_vMedias[1].
  ASSERT_EQ(session->m_tAnswer.m_vMedias.size(), 3u);
  EXPECT_EQ(session->m_tAnswer.m_vMedias[1].m_strMid, "1");
  EXPECT_NE(session->m_tAnswer.m_vMedias[1].m_strText.find("a=ice-ufrag:srv"), std::string::npos);
}

}  // namespace
