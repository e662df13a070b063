// The channel manager: the send bitrates. The total send bitrate, the audio
// part of it, the video shares of the open video send channels, their
// bitrates under the peer's flow control and the media side's estimates.

#include "conf/mtchanmgr.h"

#include <algorithm>

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "mtlog/mtlog.h"
#include "mtservicelog.h"

void CMtChanMgr::SetSndTotalMaxBitrate() {
  const uint16_t up = m_pcMtCall != nullptr ? m_pcMtCall->m_wUpBitrate : 0;
  m_wSndTotolBit = std::min({up, m_wLocalPhyBand, m_wPeerPhyBand});
}
uint16_t CMtChanMgr::SetRcvTotalMaxBitrate() { return 0; }
void CMtChanMgr::GetAudTotalBitrate(uint16_t& sndTotal, uint16_t& rcvTotal) {
  sndTotal = 0;
  rcvTotal = 0;
}
void CMtChanMgr::VidSndChanBitrateAdjust(uint32_t reason, uint32_t /*chanIndex*/) { m_emVidBitrateAdjustReason = reason; }
void CMtChanMgr::AdjustVidRation() {}
void CMtChanMgr::SetMainVidSndBitrate() {}
void CMtChanMgr::SetAssVidSndBitrate() {}
void CMtChanMgr::VidSndChanBitrateMainFlowctrl(uint32_t /*chanIndex*/) {}
void CMtChanMgr::VidSndChanBitrateAssFlowctrl(uint32_t /*chanIndex*/) {}
uint32_t CMtChanMgr::AdjustVidBitrate(uint32_t /*chanType*/, const mt::TVidBweStatus& /*status*/) { return 1; }
