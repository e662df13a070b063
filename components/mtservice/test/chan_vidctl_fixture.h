#pragma once
// Helpers for the channel manager's video-control and bandwidth tests, on
// top of chantest::ChanFixture:
//
//   chantest::ChanFixture f;
//   f.InCall(mt::emsip);
//   chanvidctl::ChanSpy<CMtVidChan> send(mt::emChanSendVideo, 0);  // in the table for the test
//   send->m_emChanState = mt::emChanConnected;                      // between bus runs
//   f.Ui().Send(...);
//   f.Bus().RunUntilIdle();
//   EXPECT_EQ(send->Seen(), (std::vector<std::string>{ev::Ev_...}));
//
// A spy is a channel object of the same class that notes every bus message
// the manager hands it and passes it on to its class. Declare spies and
// extra channels after the fixture: they put the table back first.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mtpbtest/records.h"

#include "chan_fixture.h"
#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "conf/mtchanmgr.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/mtmsg.h"
#include "service_test_util.h"
#include "structbase.pb.h"

namespace chanvidctl {

using mtpbtest::S32;

// A channel of class Base that notes the names of the bus messages handed
// to it, and the bodies' count of each.
template <class Base>
class SpyChan : public Base {
 public:
  using Base::Base;
  using Base::HandleMsg;
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override {
    seen_.push_back(msg->GetMsgId());
    bodies_.push_back(msg->GetBodyCount());
    return Base::HandleMsg(msg, srcId, srcNode);
  }
  const std::vector<std::string>& Seen() const { return seen_; }
  const std::vector<uint32_t>& BodyCounts() const { return bodies_; }
  void Forget() {
    seen_.clear();
    bodies_.clear();
  }

 private:
  std::vector<std::string> seen_;
  std::vector<uint32_t> bodies_;
};

// A channel object of class Base bound to [type][index] of the call while
// the object lives; with `add`, a slot beyond the call's count is added
// (the count raised, a row in the data-switch view) and taken away again.
// Between bus runs only.
template <class Base>
class ChanSpy {
 public:
  ChanSpy(uint32_t type, uint32_t index, bool add = false) : type_(type), index_(index), add_(add) {
    CMtChanMgr& mgr = chantest::ChanFixture::Mgr();
    if (add_) {
      count_ = mgr.m_mapChanNum[type_];
      EXPECT_EQ(count_, index_) << "an added channel comes after the counted ones";
      mgr.m_mapChanNum[type_] = index_ + 1;
      mgr.m_tMutiChanDsInfo.mutable_chan_info(static_cast<int>(type_))->add_one_chan_info();
    }
    original_ = mgr.m_apcChan[type_][index_];
    spy_ = new SpyChan<Base>(static_cast<CAbstractIns*>(mgr.GetOwner()));
    spy_->Init(type_, index_, &chantest::ChanFixture::Call());
    mgr.m_apcChan[type_][index_] = spy_;
  }
  ~ChanSpy() {
    CMtChanMgr& mgr = chantest::ChanFixture::Mgr();
    mgr.m_apcChan[type_][index_] = original_;
    if (add_) {
      mgr.m_mapChanNum[type_] = count_;
      mgr.m_tMutiChanDsInfo.mutable_chan_info(static_cast<int>(type_))->mutable_one_chan_info()->RemoveLast();
    }
    spy_->m_emChanState = mt::emChanIdle;
    delete spy_;
  }
  ChanSpy(const ChanSpy&) = delete;
  ChanSpy& operator=(const ChanSpy&) = delete;

  SpyChan<Base>* operator->() { return spy_; }
  SpyChan<Base>& operator*() { return *spy_; }

 private:
  uint32_t type_;
  uint32_t index_;
  bool add_;
  uint32_t count_ = 0;
  CMtChan* original_ = nullptr;
  SpyChan<Base>* spy_ = nullptr;
};

// A platform timer of the service without content, as the clock would
// deliver it, posted by `timer` (a fake of the test).
inline void FireServiceTimer(mtbustest::BusHarness& bus, mtbustest::FakePeer& timer, uint16_t id) {
  ASSERT_EQ(timer.PostRaw(MtAppInsId(kMtServiceApp), id, nullptr, 0), 0);
  bus.RunUntilIdle();
}

// The count of a channel type set to `count` while the object lives (a
// call without that channel, for instance). Between bus runs only.
class ChanCount {
 public:
  ChanCount(uint32_t type, uint32_t count) : type_(type) {
    CMtChanMgr& mgr = chantest::ChanFixture::Mgr();
    old_ = mgr.m_mapChanNum[type_];
    mgr.m_mapChanNum[type_] = count;
  }
  ~ChanCount() { chantest::ChanFixture::Mgr().m_mapChanNum[type_] = old_; }
  ChanCount(const ChanCount&) = delete;
  ChanCount& operator=(const ChanCount&) = delete;

 private:
  uint32_t type_;
  uint32_t old_ = 0;
};

// The error lines logged while the object lives (a normal run has none).
class ErrorLog {
 public:
  explicit ErrorLog(chantest::ChanFixture& f, const char* file)
      : log_(f.Calls().Fixture().Base() + "/" + file, log4cplus::ERROR_LOG_LEVEL) {}
  std::string Text() {
    log_.Stop();
    return log_.Text();
  }

 private:
  svctest::ServiceLogCapture log_;
};

}  // namespace chanvidctl
