// The channel manager's routing: a message whose first body is a channel
// handle goes to the channel it names, a channel timer to the channel its
// content names; what names no channel, or a connected channel's other
// protocol channel, is consumed and logged. The other handlers' messages
// and timers pass on.

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_mgr_fixture.h"
#include "conf/mtvidchan.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"

namespace chanmgrroute {

using chantest::ChanFixture;
using chantest::Handle;
using chanmgrtest::Probe;
using namespace std::chrono_literals;

constexpr uint32_t kFeccTimer = 29449;  // one of the receive video channel's camera timers

CMtMsg WithBody(const char* name, const google::protobuf::Message* body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  if (body != nullptr) msg.AddBody(*body);
  return msg;
}

TEST(ChanMgrRoute, ChannelMessagesReachTheNamedChannelOrAreDroppedWithALog) {
  ChanFixture f;
  svctest::ServiceLogCapture log(f.Calls().Fixture().Base() + "/chan_mgr_route.log");
  Probe<CMtVidChan> recv(mt::emChanRecvVideo, 0);
  const mt::TMtConfHandle mine = Handle(mt::emChanRecvVideo, 0, 7);
  const mt::TMtConfHandle other = Handle(mt::emChanRecvVideo, 0, 8);
  mt::TMtConfHandle noAppChan;
  noAppChan.set_chan(7);
  const mt::TMtConfHandle indexOne = Handle(mt::emChanRecvVideo, 1, 7);    // the count is 1
  const mt::TMtConfHandle t120 = Handle(mt::emChanRecvT120, 0, 7);         // count 0
  const mt::TMtConfHandle noType = Handle(40, 0, 7);                       // beyond the table
  const mt::TMtConfHandle secondAudio = Handle(mt::emChanSendAssAudio, 0, 7);  // no entry
  const mt::TU32 notAHandle = mtpbtest::U32(3);
  const struct {
    const char* what;
    const char* name;
    const google::protobuf::Message* body;
    bool connected;     // the probe is connected to protocol channel 7
    uint32_t result;
    bool delivered;
    const char* logged;  // a text of the log, or null
  } rows[] = {
      {"idle channel", ev::Ev_Mtpa_ChanDisConnected_Ntf, &mine, false, 1, true, nullptr},
      {"idle channel, any protocol channel", ev::Ev_Mtpa_ChanDisConnected_Ntf, &other, false, 1, true, nullptr},
      {"connected channel, its protocol channel", ev::Ev_Mtpa_ChanDisConnected_Ntf, &mine, true, 1, true, nullptr},
      {"connected channel, another protocol channel", ev::Ev_Mtpa_ChanDisConnected_Ntf, &other, true, 1, false,
       "error,pChan->GetConfHandler()->chan()=7, ptHandler->chan()=8, hAppChan=3, str=Ev_Mtpa_ChanDisConnected_Ntf"},
      {"connect notice for a connected channel, another protocol channel", ev::Ev_Mtpa_ChanConnected_Ntf, &other,
       true, 1, true, nullptr},
      {"no app_chan", ev::Ev_Mtpa_ChanDisConnected_Ntf, &noAppChan, false, 1, false,
       "!ptHandler->has_app_chan(), msgStr=Ev_Mtpa_ChanDisConnected_Ntf"},
      {"index 1 of a count of 1", ev::Ev_Mtpa_ChanDisConnected_Ntf, &indexOne, false, 1, false,
       "no channel, wChanType=3, wIndex=1"},
      {"a type counted 0", ev::Ev_Mtpa_ChanDisConnected_Ntf, &t120, false, 1, false, "no channel, wChanType=11"},
      {"a type without a count", ev::Ev_Mtpa_ChanDisConnected_Ntf, &secondAudio, false, 1, false,
       "no channel, wChanType=4"},
      {"a type beyond the table", ev::Ev_Mtpa_ChanDisConnected_Ntf, &noType, false, 1, false,
       "no channel, wChanType=40"},
      {"first body not a handle: passed on", ev::Ev_Mtpa_ChanDisConnected_Ntf, &notAHandle, false, 0, false, nullptr},
      {"no body: passed on", ev::Ev_Mtpa_ChanDisConnected_Ntf, nullptr, false, 0, false, nullptr},
      {"the manager's own name with a handle", ev::Ev_Mtpa_McReqTerSendAss_Cmd, &mine, true, 1,
       false, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    recv.Clear();
    if (r.connected) {
      recv.Connect(7);
    } else {
      recv.Idle();
    }
    CMtMsg msg = WithBody(r.name, r.body);
    EXPECT_EQ(ChanFixture::Mgr().HandleMsg(&msg, 0, 0), r.result);
    EXPECT_EQ(recv.msgs.size(), r.delivered ? 1u : 0u);
    if (r.logged != nullptr) {
      EXPECT_NE(log.Text().find(r.logged), std::string::npos) << r.logged;
    }
  }
  // A channel that does not know the name passes it on.
  recv.Idle();
  recv.result = 0;
  CMtMsg unknown = WithBody(ev::Ev_Mtpa_ChanDisConnected_Ntf, &mine);
  EXPECT_EQ(ChanFixture::Mgr().HandleMsg(&unknown, 0, 0), 0u);
}

// Timers: the manager's own first; a channel's timer goes to the channel
// its content names (the platform's eight bytes, or four); a channel timer
// whose content names no channel that takes it (0 to 4 bytes) is consumed
// and logged; any other timer passes on to conference control.
TEST(ChanMgrRoute, ChannelTimersReachTheChannelTheirContentNames) {
  ChanFixture f;
  svctest::ServiceLogCapture log(f.Calls().Fixture().Base() + "/chan_mgr_timer.log");
  Probe<CMtVidChan> recv(mt::emChanRecvVideo, 0);
  recv.Bind(kFeccTimer);
  const uint32_t recvChan = mt::emChanRecvVideo;               // app_chan 3: index 0
  const uint32_t recvOne = 1u << 16 | mt::emChanRecvVideo;      // index 1: none
  const uint32_t sendAudio = mt::emChanSendAudio;               // a channel without that timer
  const uint64_t platform = recvChan;                           // as the platform's timers carry it
  const uint8_t twoBytes[2] = {0x03, 0x00};                     // type 3, index 0xFFFF
  const uint8_t oneByte[1] = {0x03};
  const uint8_t threeBytes[3] = {0x03, 0x00, 0x00};
  const struct {
    const char* what;
    uint32_t event;
    const void* content;
    uint16_t length;
    int result;
    bool delivered;
    bool logged;  // the drop is logged
  } rows[] = {
      {"the manager's open timer", CMtChanMgr::kTimerOpenPcAss, nullptr, 0, 1, false, false},
      {"eight bytes of the channel", kFeccTimer, &platform, 8, 1, true, false},
      {"four bytes of the channel", kFeccTimer, &recvChan, 4, 1, true, false},
      {"two bytes 0x0003: index 0xFFFF", kFeccTimer, twoBytes, 2, 1, false, true},
      {"one byte", kFeccTimer, oneByte, 1, 1, false, true},
      {"three bytes", kFeccTimer, threeBytes, 3, 1, false, true},
      {"no content", kFeccTimer, nullptr, 0, 1, false, true},
      {"four bytes of index 1 of a count of 1", kFeccTimer, &recvOne, 4, 1, false, true},
      {"a channel without that timer", kFeccTimer, &sendAudio, 4, 1, false, true},
      {"another handler's timer, two bytes", 40000, twoBytes, 2, 0, false, false},
      {"another handler's timer without content", 40000, nullptr, 0, 0, false, false},
      {"another handler's timer naming the channel", 40000, &recvChan, 4, 0, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    recv.Clear();
    const std::string before = log.Text();
    uint8_t buf[8] = {};
    if (r.content != nullptr) std::memcpy(buf, r.content, r.length);
    CMessage timer{};
    timer.event = static_cast<uint16_t>(r.event);
    timer.length = r.length;
    timer.content = r.content != nullptr ? buf : nullptr;
    EXPECT_EQ(ChanFixture::Mgr().HandleMsg(&timer), r.result);
    EXPECT_EQ(recv.timers.size(), r.delivered ? 1u : 0u);
    const bool dropLogged = log.Text().substr(before.size()).find("names no channel that takes it") != std::string::npos;
    EXPECT_EQ(dropLogged, r.logged);
  }

  // Through the platform: the channel arms its timer with its app_chan, the
  // expiry comes back to it alone; a short content posted to the service
  // reaches no channel.
  recv.Clear();
  recv.onMsg = [&recv](const CMtMsg&) { recv.SetTimer(kFeccTimer, 100, recv.GetConfHandler()->app_chan()); };
  // (the play stop for the main decoder 0 is handed to this channel)
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_PlayStream_Cmd, mtpbtest::Bool(false), mt::TNetAddr(),
                           mtpbtest::U32(mt::emVidMainDecoder), mtpbtest::U32(0)));
  f.Bus().RunUntilIdle();
  f.Bus().AdvanceBy(300ms);
  EXPECT_EQ(recv.timers, (std::vector<uint32_t>{kFeccTimer}));
  recv.Clear();
  recv.onMsg = nullptr;
  mtbustest::FakePeer timer = f.Bus().Fake("timer");
  ASSERT_EQ(timer.PostRaw(MtAppInsId(kMtServiceApp), kFeccTimer, twoBytes, 2), 0);
  f.Bus().RunUntilIdle();
  EXPECT_TRUE(recv.timers.empty());
}

}  // namespace chanmgrroute
