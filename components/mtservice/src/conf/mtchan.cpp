// The media channels: binding, release, bitrate figures.

#include "conf/mtchan.h"

#include "conf/mtcall.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

void CMtChan::Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) {
  m_pcMtCall = call;
  m_dwChanType = chanType;
  m_dwChanIndex = chanIndex;
  m_tConfHandle.set_app_chan(chanIndex << 16 | (chanType & 0xFFFF));
  // The channel's own map is empty for now: nothing to subscribe.
  if (!GetMsgNames().empty() && SubscribeMsgMap(*this) != 1) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtChan::Init] subscribe failed, chanType=%s, chanIndex=%u\n",
                 MtEnumName(mt::EmMtChanType_descriptor(), chanType), chanIndex);
  }
}

void CMtChan::Print() {
  mtPrintf("chanType=%s, chanIndex=%u, state=%u, handle: %s, curBitrate=%u, peerBitrate=%u, netBitrate=%u\n",
           MtEnumName(mt::EmMtChanType_descriptor(), m_dwChanType), m_dwChanIndex, m_emChanState,
           DescribeRecord(m_tConfHandle, {.single_line = true}).c_str(), m_wCurBitrate, m_wPeerBitrate,
           m_wMedianetBitRate);
}

void CMtChan::Release() {
  if (m_emChanState == mt::emChanIdle) return;
  MT_LOG_INFO(kMdlMtConf, "[CMtChan::Release], chanType=%s, chanIndex=%d",
              MtEnumName(mt::EmMtChanType_descriptor(), m_dwChanType), m_dwChanIndex);
  OnChanDisConnected();
}

void CMtChan::OnChanDisConnected() {
  m_emChanState = mt::emChanIdle;
  m_tConfHandle.clear_chan();
  m_wCurBitrate = 0;
  m_wPeerBitrate = 0;
}

void CMtChan::SetBitrate(uint16_t bitrate) {
  if (bitrate == m_wCurBitrate) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChan::SetBitrate]wBitrate is equal to curbitrate,%d", bitrate);
    return;
  }
  m_wCurBitrate = bitrate;
}
