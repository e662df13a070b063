#pragma once
// The media-processing bridge's tests: the bridge environment (the service,
// two desktop sessions) with a fake media-processing side in the place of
// the RTC media bridge ("MtRtcMp", 144), the receiver of quiet and mute, and
// a fake device-management agent ("agent", 108); neither subscribes
// anything. And the checks of a row's entry line in a log capture.
//
//   bridgemptest::MpEnv env;
//   env.media.Subscribe({ev::Ev_MT_CodecGrabPic_Cmd});
//   env.A().Send(ev::Ev_MT_BLL_CodecGrabPic_Cmd, body);
//   env.media.Expect(ev::Ev_MT_CodecGrabPic_Cmd).With(body);

#include <regex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "bridge_env.h"
#include "modules/mtservicemphandler.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapitest/api_session.h"
#include "mtmsg/msgfamilies.h"

namespace bridgemptest {

class MpEnv : public bridgetest::BridgeEnv {
 public:
  MpEnv() {
    media = Bus().Fake("MtRtcMp", kMtRtcMpApp);
    agent = Bus().Fake("agent", kMtAgentApp);
  }

  // A hop as the bus names an instance: "<instance id>*0".
  static std::string Hop(uint32_t insId) { return std::to_string(insId) + "*0"; }
  // The path a request of session A carries as the service receives it (the
  // gateway puts A's hop on requests), and the session it comes with.
  std::string AHop() { return Hop(A().InsId()); }
  static std::string GatewayKey() { return Hop(mtapitest::kGatewayIid); }

  mtbustest::FakePeer media;
  mtbustest::FakePeer agent;
};

inline bool MpFromDesktop(const TBridgeRow& row) { return bridgetest::IsDesktopName(row.incoming); }

// The usual entry line of a row, or its own text.
inline std::string MpEntryText(const TBridgeRow& row) {
  return row.text != nullptr ? std::string(row.text) : "[CMtServiceMpHandler::" + std::string(row.method) + "]...\n";
}

// `all` holds the row's entry line as its kind says: INFO with the module's
// file and line, DEBUG (in `all`, not in `infoUp`), or none.
inline void ExpectMpEntryLine(const TBridgeRow& row, const std::string& all, const std::string& infoUp) {
  SCOPED_TRACE(row.incoming);
  const std::string text = MpEntryText(row);
  const std::string escaped = std::regex_replace(text, std::regex(R"([\[\]\.])"), R"(\$&)");
  switch (row.log) {
    case EmBridgeLog::kInfo:
      EXPECT_TRUE(std::regex_search(infoUp, std::regex(R"(\(mtservicemphandler\.cpp:\d+\))" + escaped))) << text;
      break;
    case EmBridgeLog::kDebug:
      EXPECT_NE(all.find(text), std::string::npos) << text;
      EXPECT_EQ(infoUp.find(text), std::string::npos) << text;
      break;
    case EmBridgeLog::kNone:
      EXPECT_EQ(all.find("[CMtServiceMpHandler::" + std::string(row.method) + "]..."), std::string::npos);
      break;
  }
}

// The row of a name (a test failure, and null, when there is none).
inline const TBridgeRow* MpRow(std::string_view incoming) {
  for (const TBridgeRow& row : CMtServiceMpHandler::Rows()) {
    if (incoming == row.incoming) return &row;
  }
  ADD_FAILURE() << "no row " << incoming;
  return nullptr;
}

}  // namespace bridgemptest
