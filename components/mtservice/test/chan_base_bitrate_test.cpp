// A new bitrate of a channel (the manager's adjustments call SetBitrate):
// who is told, by channel and by the desktop-encoding settings.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_base_fixture.h"
#include "chan_fixture.h"
#include "conf/mtvidchan.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanbasebitrate {

using chanbasetest::B;
using chanbasetest::BaseFixture;
using chanbasetest::Bool;
using chanbasetest::ExpectSteps;
using chanbasetest::Step;
using chanbasetest::U16;
using chantest::ChanFixture;

// Sets a bitrate on an idle channel and checks which of the three sides hear of it. A receive
// channel sends just a flow control command to the protocol side; a send channel tells whoever
// runs its encoder and gives the protocol side an indication. An unchanged bitrate is told to
// nobody. The rows vary channel type, settings and video label, and ExpectNothingElse rules out a
// second recipient.
TEST(ChanBaseBitrate, SetBitrateTellsTheSidesThatRunTheChannel) {
  struct Row {
    const char* name;
    uint32_t type;
    uint16_t bitrate;
    bool ipw;        // emMt_Cfg_TEnableIpwType
    bool ipc;        // emMt_Cfg_IsUseIpc
    uint32_t label;  // EmMtVidLabel of a video channel
    std::vector<Step> media;
    std::vector<Step> ui;
    const char* pa;  // the protocol side's command, or null
  };
  // For the main video either setting moves the command from the media side to the desktop. The
  // second video goes by its label instead: 20 leads to the PC's encoder, 21 to the media side
  // even with desktop encoding on. 8192 is the bitrate a channel starts with, hence the row
  // without messages.
  const std::vector<Row> rows = {
      {"the current bitrate again: nothing", mt::emChanSendVideo, 8192, false, false, 0, {}, {}, nullptr},
      {"receive channel: only the peer is asked", mt::emChanRecvVideo, 1024, false, false, 0, {}, {},
       ev::Ev_Mtpa_FlowControl_Cmd},
      {"receive audio: the same", mt::emChanRecvAudio, 64, false, false, 0, {}, {}, ev::Ev_Mtpa_FlowControl_Cmd},
      {"main send video: the encoder, then the indication", mt::emChanSendVideo, 1024, false, false, 0,
       {{ev::Ev_MT_CodecSetBitrate_Cmd, {B(U16(1024))}}}, {}, ev::Ev_Mtpa_FlowControlIndition_Cmd},
      {"main send video, desktop encoding", mt::emChanSendVideo, 1024, true, false, 0, {},
       {{ev::Ev_MT_BLL_Conf_SetBitrate_Ntf, {B(U16(1024))}}}, ev::Ev_Mtpa_FlowControlIndition_Cmd},
      {"main send video, IPC source", mt::emChanSendVideo, 1024, false, true, 0, {},
       {{ev::Ev_MT_BLL_Conf_SetBitrate_Ntf, {B(U16(1024))}}}, ev::Ev_Mtpa_FlowControlIndition_Cmd},
      {"second video of a PC: the PC's encoder", mt::emChanSendAssVideo, 512, false, false, 20, {},
       {{ev::Ev_MT_BLL_Conf_PcAssStream_SetBitrate_Ntf, {B(U16(512))}, false}}, ev::Ev_Mtpa_FlowControlIndition_Cmd},
      {"second video of our own source, desktop encoding on: the media side", mt::emChanSendAssVideo, 512, true,
       false, 21, {{ev::Ev_MT_CodecSetBitrate_Cmd, {B(U16(512))}}}, {}, ev::Ev_Mtpa_FlowControlIndition_Cmd},
      {"send audio", mt::emChanSendAudio, 64, false, false, 0, {{ev::Ev_MT_CodecSetBitrate_Cmd, {B(U16(64))}}}, {},
       ev::Ev_Mtpa_FlowControlIndition_Cmd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BaseFixture f;
    // Without this the media side would not see the bitrate command, and the rows expecting it
    // would fail.
    f.Media().Subscribe({ev::Ev_MT_CodecSetBitrate_Cmd});
    svctest::WriteKey("emMt_Cfg_TEnableIpwType", Bool(row.ipw));
    svctest::WriteKey("emMt_Cfg_IsUseIpc", Bool(row.ipc));
    CMtChan& chan = ChanFixture::Chan(row.type, 0);
    // 0 leaves the label alone. The cast is valid because the rows with a label are video
    // channels.
    if (row.label != 0) static_cast<CMtVidChan&>(chan).m_emVidLab = row.label;

    chan.SetBitrate(row.bitrate);  // the channel is idle: its state is not checked
    f.Bus().RunUntilIdle();
    EXPECT_EQ(chan.m_wCurBitrate, row.bitrate);
    const int32_t comp = static_cast<int32_t>(chan.m_tcompType);
    ExpectSteps(f.Media(), comp, 0, row.media);
    ExpectSteps(f.Ui(), comp, 0, row.ui);
    // With null nothing is expected here, and ExpectNothingElse then fails on a command to the
    // protocol side.
    if (row.pa != nullptr) {
      f.Pa().Expect(row.pa)
          .WithUserData("mtpa*0*0")
          .With(*chan.GetConfHandler())
          .With(U16(row.bitrate))
          .WithBodyCount(2);
    }
    f.ExpectNothingElse();
  }
}

}  // namespace chanbasebitrate
