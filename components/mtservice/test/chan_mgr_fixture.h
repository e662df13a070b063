#pragma once
// Channel manager tests: a probe channel put in a slot of the manager's
// table in place of the service's channel object, so that a test sees what
// the manager hands to that channel (messages and timers) and sets the
// state, label and protocol channel the manager reads.
//
//   chantest::ChanFixture f;
//   f.InCall(mt::emsip);
//   chanmgrtest::Probe<CMtAssVidChan> send(mt::emChanSendAssVideo, 0);
//   send.Connect(11, mt::emVideoStreamVidLab);       // between bus runs
//   f.Ui().Send(...);
//   f.Bus().RunUntilIdle();
//   EXPECT_EQ(send.Names(), (std::vector<std::string>{...}));
//
// The probe holds the slot (and, when asked, a larger count of its type)
// until it goes; declare it after the fixture. With `passOn` it is a spy: a
// channel of its class, initialised for the slot, that records what it is
// handed and passes it on to its class.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_slot_fixture.h"
#include "conf/mtassvidchan.h"
#include "conf/mtchanmgr.h"
#include "conf/mtvidchan.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "service_test_util.h"
#include "zur/app.h"

namespace chanmgrtest {

// A message as a probe got it: name, request path, the count of bodies and
// copies of them.
struct Got {
  explicit Got(const CMtMsg& msg) : name(msg.GetMsgId()), path(msg.GetReqPath()), bodyCount(msg.GetBodyCount()) {
    for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) {
      const google::protobuf::Message* body = msg.GetBody(i);
      if (body == nullptr) continue;
      bodies.emplace_back(body->New());
      bodies.back()->CopyFrom(*body);
    }
  }
  // Body i as T (null: absent or another type).
  template <class T>
  const T* Body(size_t i) const {
    return i < bodies.size() ? dynamic_cast<const T*>(bodies[i].get()) : nullptr;
  }
  std::string name;
  std::vector<std::string> path;
  uint32_t bodyCount;
  std::vector<std::unique_ptr<google::protobuf::Message>> bodies;
};

struct ProbeOptions {
  uint32_t count = 0;   // when above the type's count, the count while the probe lives
  bool dsRow = false;   // rows of the data-switch view up to the probe's index
  bool passOn = false;  // a spy: Init for the slot, messages and timers passed on
};

// Base: the class of the slot's type (CMtVidChan for 2 and 3,
// CMtAssVidChan for 6 and 7), so that whoever casts the slot's object finds
// the class it expects. Without passOn nothing of the base runs: no Init,
// no handler.
template <class Base>
class Probe : public Base {
 public:
  // Puts the probe in slot [type][index].
  Probe(uint32_t type, uint32_t index, ProbeOptions options)
      : Base(static_cast<CAbstractIns*>(chantest::ChanFixture::Mgr().GetOwner())),
        passOn_(options.passOn),
        slot_(type, index, this,
              {.count = chanslot::ChanSlot::AtLeast(type, options.count), .dsRow = options.dsRow}) {
    if (passOn_) {
      this->Init(type, index, &chantest::ChanFixture::Call());
      return;
    }
    this->m_pcMtCall = &chantest::ChanFixture::Call();
    this->m_emChanType = type;
    this->m_dwChanIndex = index;
    this->m_tConfHandle.set_app_chan(index << 16 | type);
  }
  Probe(uint32_t type, uint32_t index, uint32_t count = 0) : Probe(type, index, ProbeOptions{.count = count}) {}
  ~Probe() override {
    if (passOn_) this->m_emChanState = mt::emChanIdle;  // a real channel goes idle
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // Connected to protocol channel `chan` with `label` (0 for none).
  void Connect(uint32_t chan, uint32_t label = 0) {
    this->m_emChanState = mt::emChanConnected;
    this->m_tConfHandle.set_chan(chan);
    this->m_emVidLab = label;
  }
  void Idle() {
    this->m_emChanState = mt::emChanIdle;
    this->m_tConfHandle.clear_chan();
    this->m_emVidLab = 0;
  }

  // Message handed over: recorded, `onMsg` run (on the service's task), the
  // result returned.
  // A spy passes it on to its class and returns what that returns.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    msgs.emplace_back(*msg);
    if (onMsg) onMsg(*msg);
    return passOn_ ? Base::HandleMsg(msg, srcId, srcNode) : result;
  }
  // Timer handed over: recorded; 1 for a timer bound by Bind, else 0. A spy
  // passes it on to its class.
  int HandleMsg(CMessage* msg) override {
    timers.push_back(msg->event);
    if (passOn_) return Base::HandleMsg(msg);
    return this->IsTimerRegistered(msg->event) ? 1 : 0;
  }
  // Makes `id` one of this channel's timers.
  void Bind(uint32_t id) { (void)this->RegTimerHandler(id, &Probe::OnTimer); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Got& m : msgs) names.push_back(m.name);
    return names;
  }
  std::vector<uint32_t> BodyCounts() const {
    std::vector<uint32_t> counts;
    for (const Got& m : msgs) counts.push_back(m.bodyCount);
    return counts;
  }
  void Clear() {
    msgs.clear();
    timers.clear();
  }

  std::vector<Got> msgs;
  std::vector<uint32_t> timers;
  std::function<void(const CMtMsg&)> onMsg;
  uint32_t result = 1;

 private:
  int OnTimer(CMessage* /*msg*/) { return 1; }

  bool passOn_;
  chanslot::ChanSlot slot_;
};

// A PC as it describes itself: 10.0.0.20, of kind app.
inline mt::TMtcBaseInfo Pc(mt::EmClientAppType app = mt::emClientAppOrbWindows) {
  mt::TMtcBaseInfo pc;
  pc.set_ip("10.0.0.20");
  pc.set_app_type(app);
  return pc;
}

// A PC's request to open or close its stream, along path: with its RTCP
// address 10.0.0.20:5001 and Pc(app), or with the first body alone.
inline CMtMsg PcRequest(bool open, const std::vector<std::string>& path,
                        mt::EmClientAppType app = mt::emClientAppOrbWindows, bool withRtcp = true) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_PcAssStream_Cmd);
  msg.AddBody(mtpbtest::Bool(open));
  if (withRtcp) {
    msg.AddBody(chantest::Addr("10.0.0.20", 5001));
    msg.AddBody(Pc(app));
  }
  msg.SetReqPath(path);
  return msg;
}

// Runs fn on the service's task, as a channel's own handler would run it: a
// probe in the receive video slot gets a play stop and runs fn.
inline void OnServiceTask(chantest::ChanFixture& f, const std::function<void()>& fn) {
  Probe<CMtVidChan> trigger(mt::emChanRecvVideo, 0);
  trigger.onMsg = [&fn](const CMtMsg&) { fn(); };
  f.Ui().Send(svctest::Msg(ev::Ev_MT_BLL_Conf_PlayStream_Cmd, mtpbtest::Bool(false), mt::TNetAddr(),
                           mtpbtest::U32(mt::emVidMainDecoder), mtpbtest::U32(0)));
  f.Bus().RunUntilIdle();
  EXPECT_EQ(trigger.msgs.size(), 1u) << "the play stop did not reach the trigger";
}

}  // namespace chanmgrtest
