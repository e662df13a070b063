#pragma once
// Small SDP texts and a fixture that runs the SDP manager for one test.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sdp_session.h"

namespace sdptest {

// One m-section; extra lines are appended as given (each ending in CR LF).
inline std::string Media(const std::string& kind, const std::string& mid, const std::string& direction,
                         const std::string& extra = "", const std::string& port = "9") {
  std::string proto = kind == "application" ? "UDP/DTLS/SCTP webrtc-datachannel" : "UDP/TLS/RTP/SAVPF 96";
  std::string text = "m=" + kind + " " + port + " " + proto + "\r\n" + "c=IN IP4 0.0.0.0\r\n";
  text += "a=ice-ufrag:uf" + mid + "\r\n" + "a=ice-pwd:pw" + mid + "\r\n";
  text += "a=setup:actpass\r\n";
  if (!mid.empty()) text += "a=mid:" + mid + "\r\n";
  if (!direction.empty()) text += "a=" + direction + "\r\n";
  return text + extra;
}

inline std::string Header(const std::string& bundle_mids = "") {
  std::string text = "v=0\r\no=- 42 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
  if (!bundle_mids.empty()) text += "a=group:BUNDLE " + bundle_mids + "\r\n";
  return text + "a=msid-semantic: WMS\r\n";
}

inline TRtcStreamRids Info(const std::string& mid, const std::string& stream_id, uint8_t rid_count = 0) {
  TRtcStreamRids info = MakeSdpStreamInfo(mid.c_str(), stream_id.c_str());
  info.m_byRidCount = rid_count;
  return info;
}

inline std::string Mid(const TRtcStreamRids& info) { return info.m_achMid; }
inline std::string StreamId(const TRtcStreamRids& info) { return info.m_achStreamId; }

inline std::vector<std::string> Mids(const std::vector<TRtcStreamRids>& infos) {
  std::vector<std::string> out;
  for (const auto& info : infos) out.push_back(info.m_achMid);
  return out;
}

inline std::vector<int32_t> Increments(const TSdpSession& session) {
  return {session.m_listIncrementIndexs.begin(), session.m_listIncrementIndexs.end()};
}

// The SDP manager up for the test, with one session "tp-1".
class SdpManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitSdpManager(), 1);
    ASSERT_EQ(CreateSdpSession("tp-1"), 1);
    session_ = FindSdpSession("tp-1");
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override { UninitSdpManager(); }

  TSdpSession* session_ = nullptr;
};

}  // namespace sdptest
