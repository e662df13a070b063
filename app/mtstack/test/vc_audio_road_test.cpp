// The video-conference package's audio object over the whole stack: the
// desktop's real client API in this process (session 1 logged in at the
// access gateway) with the package started, the real terminal service and
// media bridge behind it. The microphone's mute and the speaker's quiet go
// from the flat entry functions through the terminal service's
// media-processing bridge to the media bridge; the state comes back as the
// observer's events 2160 and 2161, the kept flags answer it, and the two
// flag requests are answered by the terminal service (2252, 2253) from the
// run-time keys. The component log keeps no error line.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"

namespace vc_audio_road {
namespace {

using mtstacktest::ApiEvent;
using mtstacktest::kApiSession;
using mtstacktest::kWait;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

constexpr uint32_t kEvMicMuteNtf = 2160;
constexpr uint32_t kEvSpeakerQuietNtf = 2161;
constexpr uint32_t kEvMicMuteRsp = 2252;
constexpr uint32_t kEvSpeakerQuietRsp = 2253;

// The media bridge's own lines (module MDL_MTRTCMP) after the first `from`
// characters of the component log that begin with the handler's name.
size_t VcAudioBridgeLines(const std::string& log, size_t from, const std::string& handler) {
  size_t n = 0;
  std::istringstream lines(log.substr(std::min(from, log.size())));
  for (std::string line; std::getline(lines, line);) {
    if (line.find("[MDL_MTRTCMP") == std::string::npos) continue;
    const size_t text = line.find(" - ");
    if (text != std::string::npos && line.compare(text + 3, handler.size(), handler) == 0) ++n;
  }
  return n;
}

// The 32-bit flag of an event, or 99 when it carries none.
uint32_t VcAudioFlag(const std::optional<ApiEvent>& e) {
  uint32_t v = 99;
  if (!e || !e->First(&v)) return 99;
  return v;
}

TEST(VcAudioRoad, MuteAndQuietGoThroughTheTerminalServiceToTheMediaBridgeAndComeBack) {
  mtstacktest::WholeStackOptions options;
  options.clientApi = true;
  options.mediaPeer = false;
  options.bridge = true;
  WholeStack stack(options);
  ASSERT_TRUE(stack.Up());
  ASSERT_EQ(ZrtMt_VCIsInited(), 1u) << "the stack starts the package as the desktop does";

  BOOL32 flag = 7;
  ASSERT_EQ(ZrtMt_IsLocalMicMute(&flag, kApiSession), 0u);
  EXPECT_EQ(flag, 0);

  struct Case {
    const char* name;
    uint32_t (*command)(BOOL32, uint32_t);
    uint32_t (*kept)(BOOL32*, uint32_t);
    uint32_t (*request)(uint32_t);
    const char* key;
    uint32_t ntf;
    uint32_t rsp;
    const char* bridge;
    BOOL32 on;
  } const cases[] = {
      {"mute", ZrtMt_MuteLocalMicCmd, ZrtMt_IsLocalMicMute, ZrtMt_GetLocalMicMute, "emMt_Rt_IsMute", kEvMicMuteNtf,
       kEvMicMuteRsp, "mtrtcmp OnCodecMute_Cmd", 1},
      {"quiet", ZrtMt_QuiteLocalSpeakerCmd, ZrtMt_IsLocalSpkQuite, ZrtMt_GetLocalSpkQuite, "emMt_Rt_IsQuite",
       kEvSpeakerQuietNtf, kEvSpeakerQuietRsp, "mtrtcmp OnCodecQuiet_Cmd", 1},
      {"unmute", ZrtMt_MuteLocalMicCmd, ZrtMt_IsLocalMicMute, ZrtMt_GetLocalMicMute, "emMt_Rt_IsMute", kEvMicMuteNtf,
       kEvMicMuteRsp, "mtrtcmp OnCodecMute_Cmd", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t logBefore = stack.ComponentLog().size();
    ASSERT_EQ(c.command(c.on, kApiSession), 0u);
    const std::optional<ApiEvent> ntf = stack.AwaitEvent(c.ntf);
    ASSERT_TRUE(ntf.has_value()) << "no event " << c.ntf;
    EXPECT_EQ(ntf->session, kApiSession);
    EXPECT_EQ(ntf->len1, 4u);
    EXPECT_EQ(VcAudioFlag(ntf), uint32_t(c.on));
    EXPECT_TRUE(stack.PumpUntil([&] { return VcAudioBridgeLines(stack.ComponentLog(), logBefore, c.bridge) > 0; }))
        << "the media bridge did not take the command";
    ASSERT_EQ(c.kept(&flag, kApiSession), 0u);
    EXPECT_EQ(flag, c.on);
    EXPECT_EQ(Stored<mt::TBOOL32>(c.key).value(), c.on != 0);

    ASSERT_EQ(c.request(kApiSession), 0u);
    EXPECT_EQ(VcAudioFlag(stack.AwaitEvent(c.rsp)), uint32_t(c.on));
  }

  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

}  // namespace
}  // namespace vc_audio_road
