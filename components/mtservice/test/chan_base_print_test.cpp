// The debug print of a connected channel and the log lines of its
// connection, audio and video alike: what they show, and that they show
// neither the stream's key nor the SRTP key.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "chan_vid_fixture.h"
#include "conf/mtvidchan.h"
#include "mtmsg/describe_record.h"
#include "service_test_util.h"
#include "zurtest/telnet_capture.h"

namespace chanbaseprint {

using chantest::ChanAddr;
using chantest::ChanFixture;

// Each table row connects a send and a receive channel with parameters that hold recognisable key
// strings, then prints both channels to the captured telnet output while the log is recorded. The
// wanted texts must appear and the key strings must appear in neither place. At the end the send
// channel is disconnected and its print must be empty.
class ChanPrint : public zurtest::TelnetFixture {};

TEST_F(ChanPrint, PrintAndLogsOfAConnectedChannelHideTheKeys) {
  const struct Row {
    const char* name;
    bool video;
    uint32_t sendType;
    uint32_t recvType;
    // Given to both channels, so the keys pass through the send and the receive path.
    mt::TMtAVChanParam param;
    std::vector<const char*> secrets;
    // A plain function pointer, so the lambda cannot capture the fixture and reaches the channel
    // through the static ChanFixture::Chan.
    void (*prepare)();  // after the connection; null: nothing
    // The audio row also wants kSecretMask, which shows that a masked value is printed; the
    // missing key strings alone would not prove that.
    std::vector<std::string> printed;  // each in the print
    std::vector<std::string> logged;   // each in the log
  } rows[] = {
      {"audio",
       false,
       mt::emChanSendAudio,
       mt::emChanRecvAudio,
       chanbasetest::AudioParam(
           {chanbasetest::WithKey(chanbasetest::Aud(mt::emAG711u, 0), "aud-key-secret-1"),
            chanbasetest::Aud(mt::emAG711u, 101, true)},
           chanbasetest::Srtp(true, {chanbasetest::Crypto(1, "srtp-key-secret-2")})),
       {"aud-key-secret-1", "srtp-key-secret-2"},
       nullptr,
       {"chanType=emChanSendAudio, index=0, chanstate=emChanConnected", "peer_rtp_ip=10.0.0.9,peer_rtp_port:40000",
        "AudChanParam:", "Srtp:", kSecretMask},
       {"AudChanParam:"}},  // the receive channel logs its parameters
      {"video",
       true,
       mt::emChanSendVideo,
       mt::emChanRecvVideo,
       chanvidtest::VideoParam({chanvidtest::WithKey(chanvidtest::H264(106), "vid-key-never-shown")},
                               chanbasetest::Srtp(true, {chanbasetest::Crypto(1, "vid-srtp-never-shown")})),
       {"vid-key-never-shown", "vid-srtp-never-shown"},
       [] { ChanFixture::Chan<CMtVidChan>(mt::emChanSendVideo, 0).SetVidRation(60); },
       {"chanType=emChanSendVideo, index=0, chanstate=emChanConnected", "VidChanparam:", "Srtp:",
        "m_dwVidRation=60, m_wCurBitrate="},
       {"[CMtVidChan::OnChanConnected]m_tRpVidChanParam:"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ChanFixture f;
    if (r.video) {
      chanvidtest::SubscribeVideoSides(f);
    } else {
      chanbasetest::SubscribeChannelSides(f);
    }
    f.InCall(mt::emsip);
    // Opened before the connections, because the wanted log lines are written while the channels
    // connect.
    svctest::LevelLogCapture log(f.Calls().Fixture().Base() + "/chan_print.log");
    f.Connect(r.sendType, 0, 7, ChanAddr(), r.param);
    f.Connect(r.recvType, 0, 8, ChanAddr(), r.param);
    if (r.prepare != nullptr) r.prepare();
    (void)TakeTelnet();

    ChanFixture::Chan(r.sendType, 0).Print();
    ChanFixture::Chan(r.recvType, 0).Print();
    // Holds the output of both prints, so a key shown by either channel fails the row.
    const std::string printed = TakeTelnet();
    log.Stop();
    const std::string logged = log.All();
    for (const std::string& want : r.printed) EXPECT_NE(printed.find(want), std::string::npos) << want << "\n" << printed;
    for (const std::string& want : r.logged) EXPECT_NE(logged.find(want), std::string::npos) << want;
    for (const char* secret : r.secrets) {
      EXPECT_EQ(printed.find(secret), std::string::npos) << printed;
      EXPECT_EQ(logged.find(secret), std::string::npos) << logged;
    }

    // An idle channel prints nothing.
    f.Disconnect(r.sendType, 0, 7);
    (void)TakeTelnet();
    // The output was drained after the disconnect, so the empty text concerns this print alone.
    ChanFixture::Chan(r.sendType, 0).Print();
    EXPECT_EQ(TakeTelnet(), "");
  }
}

}  // namespace chanbaseprint
