#pragma once
// The send-bitrate tests: a connected call with the channel manager's
// objects, and the means to put the send channels into the states a case
// needs between bus runs (open or idle, share, current bitrate, the peer's
// limit, the negotiated maximum, the last estimate), to add channel objects
// the call does not count (a second main video, second audio), and to set
// the settings the shares read (strategy, multi-stream, the model).
//
//   chantest::RateFixture f;                 // a ChanFixture in a P2P SIP call, one of each channel
//   f.AddChan<CMtVidChan>(mt::emChanSendVideo, 1);
//   f.Vid(mt::emChanSendVideo, 0, {.open = true, .ration = 50, .peer = 448, .max = 384});
//   f.Mgr().m_wSndVidAllocBit = 1000;
//   f.Mgr().SetMainVidSndBitrate();
//   EXPECT_EQ(f.Chan(mt::emChanSendVideo, 0).m_wCurBitrate, 384);

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "chan_fixture.h"
#include "chan_slot_fixture.h"
#include "conf/mtchan.h"
#include "conf/mtchanmgr.h"
#include "conf/mtvidchan.h"
#include "enum.pb.h"
#include "structcfg.pb.h"

namespace chantest {

// The two video send types.
inline constexpr uint32_t kRateMain = mt::emChanSendVideo;
inline constexpr uint32_t kRateAss = mt::emChanSendAssVideo;

// What a case sets on a video send channel.
struct VidState {
  bool open = false;
  uint32_t ration = 0;
  uint16_t cur = 8192;
  uint16_t peer = 8192;
  uint32_t max = 0;
  uint16_t estimate = 8192;
};

class RateFixture : public ChanFixture {
 public:
  // A call over `protocol` connected (P2P) on a model with one main and one
  // second video channel, the settings at their defaults.
  explicit RateFixture(uint32_t protocol = mt::emsip) {
    SetModel(mt::emOrbWindows);
    InCall(protocol);
  }
  ~RateFixture() {
    for (CMtChan* chan : added_) chan->m_emChanState = mt::emChanIdle;
    slots_.clear();  // the table as it was, then the added objects go
  }
  RateFixture(const RateFixture&) = delete;
  RateFixture& operator=(const RateFixture&) = delete;

  // A channel object at [type][index] that the call does not count: bound
  // like the manager binds its own, counted until the fixture goes.
  template <class T>
  T& AddChan(uint32_t type, uint32_t index) {
    EXPECT_EQ(Mgr().m_apcChan[type][index], nullptr) << "type " << type << " index " << index;
    auto chan = std::make_unique<T>(static_cast<CAbstractIns*>(Mgr().GetOwner()));
    T& added = *chan;
    const chanslot::SlotOptions options = {.count = chanslot::ChanSlot::AtLeast(type, index + 1), .dsRow = true};
    slots_.push_back(std::make_unique<chanslot::ChanSlot>(type, index, &added, options));
    owned_.push_back(std::move(chan));
    added_.push_back(&added);
    added.Init(type, index, &Call());
    Bus().RunUntilIdle();
    ClearAll();
    return added;
  }

  // The channel open (connected) or idle, without going through the
  // protocol side (no readjustment runs).
  static void SetOpen(uint32_t type, uint32_t index, bool open) {
    Chan(type, index).m_emChanState = open ? mt::emChanConnected : mt::emChanIdle;
  }
  // Every field a case reads of a video send channel.
  static void Vid(uint32_t type, uint32_t index, const VidState& s) {
    auto& chan = Chan<CMtVidChan>(type, index);
    chan.m_emChanState = s.open ? mt::emChanConnected : mt::emChanIdle;
    chan.SetVidRation(s.ration);
    chan.m_wCurBitrate = s.cur;
    chan.m_wPeerBitrate = s.peer;
    chan.m_tVidChanParam.set_chan_max_bitrate(s.max);
    chan.m_wMedianetBitRate = s.estimate;
  }
  static uint32_t Ration(uint32_t type, uint32_t index) { return Chan(type, index).GetVidRation(); }
  static uint16_t Cur(uint32_t type, uint32_t index) { return Chan(type, index).m_wCurBitrate; }

  // The model (emMt_Rt_TerlInfo): how many main and second video channels
  // it configures.
  static void SetModel(mt::EmMtModel model) {
    mt::TTerminalInfo info;
    info.set_model(model);
    WriteKey("emMt_Rt_TerlInfo", info);
  }
  // The share settings: strategy with the per-index shares of the
  // user-defined one, and whether multi-stream is on.
  static void SetRation(mt::EmVidRationStrategy strategy, std::initializer_list<uint32_t> mainRation = {},
                        std::initializer_list<uint32_t> assRation = {}) {
    mt::TVidBitRationCfg cfg;
    cfg.set_ration_strategy(strategy);
    for (uint32_t r : mainRation) cfg.add_main_ration(r);
    for (uint32_t r : assRation) cfg.add_ass_ration(r);
    WriteKey("emMt_Cfg_VidBitRation", cfg);
  }
  static void SetMultiStream(bool on) {
    mt::TMTHDMultiVideo multi;
    multi.set_emmvtype(on ? mt::emHDMultiStream : mt::emHDMultiVideoStop);
    WriteKey("emHD_Cfg_MultiVideo", multi);
  }

 private:
  std::vector<std::unique_ptr<CMtChan>> owned_;
  std::vector<CMtChan*> added_;
  std::vector<std::unique_ptr<chanslot::ChanSlot>> slots_;  // after owned_: put back first
};

}  // namespace chantest
