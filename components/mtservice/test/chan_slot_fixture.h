#pragma once
// A slot of the channel manager's table taken over while a guard lives: the
// object at [type][index], the count of the type and the type's rows of the
// data-switch view, each put back as it was when the guard goes.
//
//   chantest::ChanFixture f;
//   CMtVidChan own(...);
//   chanslot::ChanSlot slot(mt::emChanSendVideo, 1, &own, {.count = 2, .dsRow = true});
//   chanslot::ChanSlot none(mt::emChanSendAssVideo, 0, nullptr, {.count = 0});  // a call without it
//
// Between bus runs only; declare guards after the fixture (they need the
// manager) and after the objects they put in (they go first).

#include <cstdint>
#include <limits>

#include "chan_fixture.h"
#include "conf/mtchan.h"
#include "conf/mtchanmgr.h"

namespace chanslot {

// No change of the type's count.
inline constexpr uint32_t kKeepCount = std::numeric_limits<uint32_t>::max();

struct SlotOptions {
  uint32_t count = kKeepCount;  // the type's count while the guard lives
  bool dsRow = false;           // rows of the data-switch view up to index
};

class ChanSlot {
 public:
  // chan null: the slot's object stays as it is.
  ChanSlot(uint32_t type, uint32_t index, CMtChan* chan, SlotOptions options = {})
      : type_(type), index_(index), chan_(chan) {
    CMtChanMgr& mgr = chantest::ChanFixture::Mgr();
    oldCount_ = mgr.m_mapChanNum[type_];
    if (options.count != kKeepCount) mgr.m_mapChanNum[type_] = options.count;
    if (options.dsRow) {
      auto* info = mgr.m_tMutiChanDsInfo.mutable_chan_info(static_cast<int>(type_));
      while (info->one_chan_info_size() < static_cast<int>(index_ + 1)) {
        info->add_one_chan_info();
        ++addedRows_;
      }
    }
    if (chan_ != nullptr) {
      old_ = mgr.m_apcChan[type_][index_];
      mgr.m_apcChan[type_][index_] = chan_;
    }
  }
  ~ChanSlot() {
    CMtChanMgr& mgr = chantest::ChanFixture::Mgr();
    if (chan_ != nullptr) mgr.m_apcChan[type_][index_] = old_;
    auto* rows = mgr.m_tMutiChanDsInfo.mutable_chan_info(static_cast<int>(type_))->mutable_one_chan_info();
    for (uint32_t i = 0; i < addedRows_; ++i) rows->RemoveLast();
    mgr.m_mapChanNum[type_] = oldCount_;
  }
  ChanSlot(const ChanSlot&) = delete;
  ChanSlot& operator=(const ChanSlot&) = delete;

  // count when it is above the type's count now, else kKeepCount.
  static uint32_t AtLeast(uint32_t type, uint32_t count) {
    return count > chantest::ChanFixture::Mgr().m_mapChanNum[type] ? count : kKeepCount;
  }

 private:
  uint32_t type_;
  uint32_t index_;
  CMtChan* chan_;
  CMtChan* old_ = nullptr;
  uint32_t oldCount_ = 0;
  uint32_t addedRows_ = 0;
};

}  // namespace chanslot
