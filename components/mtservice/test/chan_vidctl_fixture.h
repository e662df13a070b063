#pragma once
// Helpers for the channel manager's video-control and bandwidth tests, on
// top of chantest::ChanFixture:
//
//   chantest::ChanFixture f;
//   f.InCall(mt::emsip);
//   chanvidctl::ChanSpy<CMtVidChan> send(mt::emChanSendVideo, 0);  // in the table for the test
//   send.m_emChanState = mt::emChanConnected;                       // between bus runs
//   f.Ui().Send(...);
//   f.Bus().RunUntilIdle();
//   EXPECT_EQ(send.Names(), (std::vector<std::string>{ev::Ev_...}));
//
// A spy is a channel object of the same class that notes every bus message
// the manager hands it and passes it on to its class (chanmgrtest::Probe
// passing on). Declare spies and extra channels after the fixture: they put
// the table back first.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mtpbtest/records.h"

#include "chan_fixture.h"
#include "chan_mgr_fixture.h"
#include "chan_slot_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "conf/mtchanmgr.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/mtmsg.h"
#include "service_test_util.h"
#include "structbase.pb.h"

namespace chanvidctl {

using mtpbtest::S32;

// A channel of class Base in [type][index] of the call while it lives: it
// notes every bus message the manager hands it and passes it on to its
// class. With `add`, a slot beyond the call's count is added (the count
// raised, a row in the data-switch view) and taken away again. Between bus
// runs only.
template <class Base>
class ChanSpy : public chanmgrtest::Probe<Base> {
 public:
  ChanSpy(uint32_t type, uint32_t index, bool add = false)
      : chanmgrtest::Probe<Base>(type, index, Options(type, index, add)) {}

 private:
  static chanmgrtest::ProbeOptions Options(uint32_t type, uint32_t index, bool add) {
    if (add) {
      EXPECT_EQ(chantest::ChanFixture::Mgr().m_mapChanNum[type], index)
          << "an added channel comes after the counted ones";
    }
    return {.count = add ? index + 1 : 0, .dsRow = add, .passOn = true};
  }
};

// A platform timer of the service without content, as the clock would
// deliver it, posted by `timer` (a fake of the test).
inline void FireServiceTimer(mtbustest::BusHarness& bus, mtbustest::FakePeer& timer, uint16_t id) {
  ASSERT_EQ(timer.PostRaw(MtAppInsId(kMtServiceApp), id, nullptr, 0), 0);
  bus.RunUntilIdle();
}

// The count of a channel type set to `count` while the object lives (a
// call without that channel, for instance). Between bus runs only.
class ChanCount : public chanslot::ChanSlot {
 public:
  ChanCount(uint32_t type, uint32_t count) : chanslot::ChanSlot(type, 0, nullptr, {.count = count}) {}
};

}  // namespace chanvidctl
