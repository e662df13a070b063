// The channel manager: the send bitrates. The total send bitrate, the audio
// part of it, the video shares of the open video send channels, their
// bitrates under the peer's flow control and the media side's estimates.
//
// Bitrates are u16 kbit/s; a share is a whole percent and share x bitrate /
// 100 is computed on 32 bits and kept to 16.

#include "conf/mtchanmgr.h"

#include <algorithm>
#include <cstdint>

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "conf/mtvidchan.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace mtchanmgrrate {

// Below this a video allocation is not worth sharing out: it is taken as 0.
constexpr uint16_t kMinVidAllocBit = 64;
// A bandwidth estimate never takes a channel below this.
constexpr uint16_t kMinVidChanBit = 64;

// The audio send bitrate of one open audio send channel for a total T.
uint16_t AudChanBitrate(uint16_t total) {
  if (total == 0) return 0;
  if (total <= 384) return 64;
  if (total <= 768) return 128;
  return 192;
}

// share percent of bitrate, kept to 16 bits.
uint16_t ShareOf(uint32_t share, uint16_t bitrate) {
  return static_cast<uint16_t>(share * static_cast<uint32_t>(bitrate) / 100U);
}

// The negotiated maximum of a video channel, capped to 16 bits (a maximum
// above 0xFFFF limits nothing that a u16 bitrate can hold).
uint16_t ChanMaxBitrate(CMtChan& chan) {
  const uint32_t max = static_cast<CMtVidChan&>(chan).m_tVidChanParam.chan_max_bitrate();
  return static_cast<uint16_t>(std::min<uint32_t>(max, 0xFFFF));
}

// A total bitrate written under key (a TU16); a refusal is logged with the
// name of the function that computed it.
void WriteTotal(const char* fn, const char* key, uint16_t total) {
  mt::TU16 record;
  record.set_value(total);
  if (mtDscSetData(key, &record) != 0) MT_LOG_ERROR(kMdlMtConf, "[CMtChanMgr::%s] %s not written\n", fn, key);
}

// What is left of alloc once `used` is taken, never below 0.
uint16_t Remainder(uint16_t alloc, uint16_t used) {
  return alloc > used ? static_cast<uint16_t>(alloc - used) : 0;
}

}  // namespace mtchanmgrrate

void CMtChanMgr::SetSndTotalMaxBitrate() {
  const uint16_t up = m_pcMtCall != nullptr ? m_pcMtCall->m_wUpBitrate : 0;
  const uint16_t total = std::min({up, m_wLocalPhyBand, m_wPeerPhyBand});
  MT_LOG_INFO(kMdlMtConf,
              "[CMtChanMgr::SetSndTotalMaxBitrate ] tTotal :%d, wUpBitrate :%d,m_wLocalPhyBand :%d, "
              "m_wPeerPhyBand :%d\n",
              total, up, m_wLocalPhyBand, m_wPeerPhyBand);
  mtchanmgrrate::WriteTotal("SetSndTotalMaxBitrate", "emMt_Rt_TotalSndBitrate", total);
  m_wSndTotolBit = total;
}

uint16_t CMtChanMgr::SetRcvTotalMaxBitrate() {
  const uint16_t down = m_pcMtCall != nullptr ? m_pcMtCall->m_wDownBitrate : 0;
  const uint16_t total = std::min({down, m_wLocalPhyBand, m_wPeerPhyBand});
  MT_LOG_INFO(kMdlMtConf,
              "[CMtChanMgr::SetRcvTotalMaxBitrate] tTotal :%d, wDownBitrate :%d,m_wLocalPhyBand :%d, "
              "m_wPeerPhyBand :%d\n",
              total, down, m_wLocalPhyBand, m_wPeerPhyBand);
  mtchanmgrrate::WriteTotal("SetRcvTotalMaxBitrate", "emMt_Rt_TotalRcvBitrate", total);
  return total;
}

void CMtChanMgr::GetAudTotalBitrate(uint16_t& sndTotal, uint16_t& rcvTotal) {
  const uint16_t perChan = mtchanmgrrate::AudChanBitrate(m_wSndTotolBit);
  uint32_t total = 0;
  const struct {
    uint32_t type;
    uint32_t times;  // the second audio counts double
  } kinds[] = {{mt::emChanSendAudio, 1}, {mt::emChanSendAssAudio, 2}};
  for (const auto& kind : kinds) {
    const uint32_t count = m_mapChanNum[kind.type];
    for (uint32_t index = 0; index < count; ++index) {
      CMtChan* chan = GetChan(kind.type, index);
      if (chan != nullptr && chan->IsConnected()) total += kind.times * perChan;
    }
  }
  sndTotal = static_cast<uint16_t>(std::min<uint32_t>(total, UINT16_MAX));
  rcvTotal = 0;  // no receive audio total is kept
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::GetAudTotalBitrate] wTotalAudSnd=%d,  wTotalAudRcv =%d\n", sndTotal,
              rcvTotal);
}

void CMtChanMgr::VidSndChanBitrateAdjust(uint32_t reason, uint32_t chanIndex) {
  const bool inCall = m_pcMtCall != nullptr &&
                      (m_pcMtCall->IsCallState(mt::emCallConnected) || m_pcMtCall->IsCallState(mt::emCallP2P) ||
                       m_pcMtCall->IsCallState(mt::emCallMCC));
  if (!inCall) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::VidSndChanBitrateAdjust] callstate is wrong\n");
    return;
  }
  uint16_t rcvAud = 0;
  GetAudTotalBitrate(m_wSndAudAllocBit, rcvAud);
  if (m_wSndTotolBit > m_wSndAudAllocBit) m_wSndVidAllocBit = static_cast<uint16_t>(m_wSndTotolBit - m_wSndAudAllocBit);
  if (m_wSndVidAllocBit < mtchanmgrrate::kMinVidAllocBit) m_wSndVidAllocBit = 0;
  MT_LOG_INFO(kMdlMtConf,
              "[CMtChanMgr::VidSndChanBitrateAdjust] reason=%u, chanIndex=%u, m_wSndVidAllocBit=%d, "
              "m_wSndTotolBit=%d, m_wSndAudAllocBit=%d\n",
              reason, chanIndex, m_wSndVidAllocBit, m_wSndTotolBit, m_wSndAudAllocBit);
  m_emVidBitrateAdjustReason = reason;
  switch (reason) {
    case 1:
    case 3:
      AdjustVidRation();
      SetMainVidSndBitrate();
      SetAssVidSndBitrate();
      break;
    case 2:
      SetMainVidSndBitrate();
      SetAssVidSndBitrate();
      break;
    case 4:
      VidSndChanBitrateMainFlowctrl(chanIndex);
      break;
    case 5:
      VidSndChanBitrateAssFlowctrl(chanIndex);
      break;
    default:
      break;
  }
}

void CMtChanMgr::AdjustVidRation() {
  const uint32_t mainType = mt::emChanSendVideo;
  const uint32_t assType = mt::emChanSendAssVideo;
  const uint32_t mainCount = m_mapChanNum[mainType];
  const uint32_t assCount = m_mapChanNum[assType];
  auto isOpen = [this](uint32_t type, uint32_t index) {
    CMtChan* chan = GetChan(type, index);
    return chan != nullptr && chan->IsConnected();
  };
  uint32_t nMain = 0;
  uint32_t nAss = 0;
  for (uint32_t i = 0; i < mainCount; ++i) nMain += isOpen(mainType, i) ? 1 : 0;
  for (uint32_t i = 0; i < assCount; ++i) nAss += isOpen(assType, i) ? 1 : 0;
  const uint32_t nOpen = nMain + nAss;

  uint32_t cMain = 0;
  uint32_t cAss = 0;
  GetMainVideoNumAndAssVideoNum(cMain, cAss);
  // More open channels than the model configures: the configured number is
  // taken as the open one, so nothing is left to spread (spare 0) and the
  // shares still add up to at most 100.
  const uint32_t cTotal = std::max(cMain + cAss, nOpen);
  const uint32_t spare = cTotal - nOpen;

  mt::TVidBitRationCfg cfg;
  if (mtDscGetData("emMt_Cfg_VidBitRation", &cfg) != 0) cfg.Clear();
  mt::TMTHDMultiVideo multi;
  if (mtDscGetData("emHD_Cfg_MultiVideo", &multi) != 0) multi.Clear();
  const bool multiStream = multi.emmvtype() == mt::emHDMultiStream;
  const uint16_t total = m_wSndTotolBit;

  MT_LOG_INFO(kMdlMtConf,
              "[CMtChanMgr::AdjustVidRation] strategy=%d, multiStream=%d, total=%d, nMain=%u, nAss=%u, "
              "cMain=%u, cAss=%u\n",
              static_cast<int>(cfg.ration_strategy()), multiStream ? 1 : 0, total, nMain, nAss, cMain, cAss);
  if (nOpen == 0) return;

  // Calls fn(chan) for every open channel of the type.
  auto forOpen = [&](uint32_t type, uint32_t count, auto fn) {
    for (uint32_t i = 0; i < count; ++i) {
      CMtChan* chan = GetChan(type, i);
      if (chan != nullptr && chan->IsConnected()) fn(*chan, i);
    }
  };
  auto setAllOpen = [&](uint32_t share) {
    forOpen(mainType, mainCount, [share](CMtChan& chan, uint32_t) { chan.SetVidRation(share); });
    forOpen(assType, assCount, [share](CMtChan& chan, uint32_t) { chan.SetVidRation(share); });
  };

  if (cfg.ration_strategy() == mt::EmUserDefined) {
    const auto& mainRation = cfg.main_ration();
    const auto& assRation = cfg.ass_ration();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < mainCount && i < static_cast<uint32_t>(mainRation.size()); ++i) {
      if (GetChan(mainType, i) != nullptr && !isOpen(mainType, i)) sum += mainRation.Get(static_cast<int>(i));
    }
    for (uint32_t i = 0; i < assCount && i < static_cast<uint32_t>(assRation.size()); ++i) {
      if (GetChan(assType, i) != nullptr && !isOpen(assType, i)) sum += assRation.Get(static_cast<int>(i));
    }
    const uint32_t extra = sum / nOpen;
    forOpen(mainType, mainCount, [&](CMtChan& chan, uint32_t i) {
      if (i < static_cast<uint32_t>(mainRation.size())) chan.SetVidRation(mainRation.Get(static_cast<int>(i)) + extra);
    });
    forOpen(assType, assCount, [&](CMtChan& chan, uint32_t i) {
      if (i < static_cast<uint32_t>(assRation.size())) chan.SetVidRation(assRation.Get(static_cast<int>(i)) + extra);
    });
    return;
  }

  const bool assPri = cfg.ration_strategy() != mt::EmMainVidPri;  // EmAssVidPri, also an unknown value
  const TVidRationParam& table = assPri ? m_tAssVidPriRation : m_tMainVidPriRation;
  const uint32_t priType = assPri ? assType : mainType;
  const uint32_t otherType = assPri ? mainType : assType;
  const uint32_t nPri = assPri ? nAss : nMain;
  const uint32_t nOther = assPri ? nMain : nAss;
  CMtChan* pri = GetChan(priType, 0);
  const bool priOpen = pri != nullptr && pri->IsConnected();

  if (nPri == 0) {
    const uint32_t share = 100 / nOther;
    forOpen(otherType, m_mapChanNum[otherType], [share](CMtChan& chan, uint32_t) { chan.SetVidRation(share); });
    return;
  }
  // P gets p, every other open channel gets `other`.
  auto setShares = [&](uint32_t p, uint32_t other) {
    forOpen(mainType, mainCount, [&](CMtChan& chan, uint32_t) { chan.SetVidRation(&chan == pri ? p : other); });
    forOpen(assType, assCount, [&](CMtChan& chan, uint32_t) { chan.SetVidRation(&chan == pri ? p : other); });
  };
  // P closed, another channel of its type open: P 0, the open ones alike.
  auto priClosed = [&]() {
    if (pri != nullptr) pri->SetVidRation(0);
    setAllOpen(100 / nOpen);
  };

  if (!multiStream) {
    if (total <= table.dwLowBitrate) return;
    const uint32_t p = total <= table.dwHighBitrate ? table.dwMidRation : table.dwHighRation;
    if (!priOpen) {
      priClosed();
    } else if (nOpen == 1) {
      pri->SetVidRation(100);
    } else {
      setShares(p, (100 - p) / (nOpen - 1));
    }
    return;
  }

  if (total <= table.dwMultiLowBitrate) return;
  if (total > table.dwMultiHighBitrate) {
    setAllOpen(100 / nOpen);
    return;
  }
  const uint32_t p = table.dwMultiMidRation;
  if (!priOpen) {
    priClosed();
  } else if (nOpen == 1) {
    pri->SetVidRation(100);
  } else {
    const uint32_t o = (100 - p) / (cTotal - 1);  // cTotal >= nOpen >= 2
    const uint32_t add = spare * o / nOpen;
    setShares(p + add, o + add);
  }
}

namespace mtchanmgrrate {

// The share step of one send type: every open channel with a known peer
// limit gets its share of the allocation within its maximum and that limit.
template <class GetChanFn>
void SetVidSndBitrate(GetChanFn getChan, uint32_t count, uint16_t vidAlloc) {
  for (uint32_t i = 0; i < count; ++i) {
    CMtChan* chan = getChan(i);
    if (chan == nullptr || !chan->IsConnected()) continue;
    const uint16_t share = ShareOf(chan->GetVidRation(), vidAlloc);
    if (chan->m_wPeerBitrate == 0) continue;
    uint16_t bitrate = share;
    const uint16_t max = ChanMaxBitrate(*chan);
    if (max != 0 && max < bitrate) bitrate = max;
    chan->SetBitrate(std::min(bitrate, chan->m_wPeerBitrate));
  }
}

}  // namespace mtchanmgrrate

void CMtChanMgr::SetMainVidSndBitrate() {
  mtchanmgrrate::SetVidSndBitrate([this](uint32_t i) { return GetChan(mt::emChanSendVideo, i); },
                                  m_mapChanNum[mt::emChanSendVideo], m_wSndVidAllocBit);
}

void CMtChanMgr::SetAssVidSndBitrate() {
  mtchanmgrrate::SetVidSndBitrate([this](uint32_t i) { return GetChan(mt::emChanSendAssVideo, i); },
                                  m_mapChanNum[mt::emChanSendAssVideo], m_wSndVidAllocBit);
}

namespace mtchanmgrrate {

// What the peer's flow control reads of a video send channel and of the
// video allocation.
struct TFlowctrlValues {
  uint16_t max;
  uint16_t peer;
  uint16_t cur;
  uint16_t alloc;
};

}  // namespace mtchanmgrrate

// The two flow-control steps: which stream the peer limits, the other one
// sharing the allocation with it, the name in the log lines and the
// bitrate the limited stream gets when both are sent together.
struct CMtChanMgr::TFlowctrlSide {
  uint32_t ownType;
  uint32_t otherType;
  const char* name;
  bool logShares;  // the log line also gives the share and the estimate
  uint16_t (*together)(const mtchanmgrrate::TFlowctrlValues&);
};

void CMtChanMgr::VidSndChanBitrateFlowctrl(uint32_t chanIndex, const TFlowctrlSide& side) {
  CMtChan* chan = GetChan(side.ownType, chanIndex);
  if (chan == nullptr) return;
  const mtchanmgrrate::TFlowctrlValues v = {.max = mtchanmgrrate::ChanMaxBitrate(*chan),
                                            .peer = chan->m_wPeerBitrate,
                                            .cur = chan->m_wCurBitrate,
                                            .alloc = m_wSndVidAllocBit};
  const uint16_t estimate = chan->m_wMedianetBitRate;
  const uint16_t shareBit = mtchanmgrrate::ShareOf(chan->GetVidRation(), v.alloc);
  if (side.logShares) {
    MT_LOG_INFO(kMdlMtConf,
                "[CMtChanMgr::%s]wPeerFlowCtrBit=%d,wChanBitrate=%d, "
                "m_wSndVidAllocBit=%d, wCurBitrate=%d,wAllocBitrate = %d,wMedianetBit = %d\n",
                side.name, v.peer, v.max, v.alloc, v.cur, shareBit, estimate);
  } else {
    MT_LOG_INFO(kMdlMtConf,
                "[CMtChanMgr::%s]wPeerFlowCtrBit=%d,wChanBitrate=%d, "
                "m_wSndVidAllocBit=%d, wCurBitrate=%d\n",
                side.name, v.peer, v.max, v.alloc, v.cur);
  }

  CMtChan* other = GetChan(side.otherType, 0);
  const bool together = m_pcMtCall != nullptr && m_pcMtCall->m_emCallProtocol == mt::em323 &&
                        m_pcMtCall->IsCallState(mt::emCallMCC) && other != nullptr && other->IsConnected();
  if (!together) {
    chan->SetBitrate(std::min({shareBit, v.max, v.peer, estimate}));
    return;
  }
  if (v.peer == v.cur) return;
  if (v.peer < v.cur) {
    chan->SetBitrate(v.peer);
    return;
  }
  if (v.alloc < mtchanmgrrate::kMinVidAllocBit) {
    // No video allocation to divide between the two streams: both stay.
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::%s] no video allocation, nothing changed\n", side.name);
    return;
  }
  const uint16_t x = side.together(v);
  chan->SetBitrate(x);
  other->SetBitrate(std::min(mtchanmgrrate::ChanMaxBitrate(*other), mtchanmgrrate::Remainder(v.alloc, x)));
}

void CMtChanMgr::VidSndChanBitrateMainFlowctrl(uint32_t chanIndex) {
  static constexpr TFlowctrlSide kMain = {
      mt::emChanSendVideo, mt::emChanSendAssVideo, "VidSndChanBitrateMainFlowctrl", true,
      [](const mtchanmgrrate::TFlowctrlValues& v) {
        auto x = static_cast<uint16_t>(
            std::min<int32_t>(std::min(v.peer, v.max), static_cast<int32_t>(v.alloc) - 64));
        if (x == 0 && v.peer < v.alloc) x = v.peer;
        return x;
      }};
  VidSndChanBitrateFlowctrl(chanIndex, kMain);
}

void CMtChanMgr::VidSndChanBitrateAssFlowctrl(uint32_t chanIndex) {
  static constexpr TFlowctrlSide kAss = {
      mt::emChanSendAssVideo, mt::emChanSendVideo, "VidSndChanBitrateAssFlowctrl", false,
      [](const mtchanmgrrate::TFlowctrlValues& v) {
        const auto room = static_cast<uint16_t>(v.alloc - 64);
        return room == 0 ? v.cur : std::min({v.peer, v.max, room});
      }};
  VidSndChanBitrateFlowctrl(chanIndex, kAss);
}

uint32_t CMtChanMgr::AdjustVidBitrate(uint32_t chanType, const mt::TVidBweStatus& status) {
  const uint32_t index = static_cast<uint32_t>(status.vid_enc_id());
  CMtChan* chan = GetChan(chanType, index);
  if (chan == nullptr || !chan->IsConnected() || status.receiver_size() == 0) return 1;
  const uint32_t bwe = status.receiver(0).bitrate();
  chan->m_wMedianetBitRate = static_cast<uint16_t>(bwe);
  const uint16_t shareBit = mtchanmgrrate::ShareOf(chan->GetVidRation(), m_wSndVidAllocBit);
  const uint16_t peer = chan->m_wPeerBitrate;
  if (peer == 0 || shareBit == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::AdjustVidBitrate] not adjust ass Chan%d, peerBitrate or maxBitrate is 0\n",
                static_cast<int>(index));
    return 0;
  }
  if (bwe > chan->m_wCurBitrate) {
    chan->SetBitrate(static_cast<uint16_t>(std::min<uint32_t>({shareBit, bwe, peer})));
  }
  if (bwe < chan->m_wCurBitrate) {
    const auto lower = static_cast<uint16_t>(std::min<uint32_t>(bwe, peer));
    chan->SetBitrate(std::max(lower, mtchanmgrrate::kMinVidChanBit));
  }
  return 1;
}
