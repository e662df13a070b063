// The channel manager: the media side's bandwidth estimates (the 5 s poll)
// and the peer's physical bandwidth.

#include "conf/mtchanmgr.h"

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanmgr_bwe {

const TMtMsgRoute<CMtChanMgr> kBweRoutes[] = {
    {ev::Ev_MT_CodecBweStatus_Ntf, &CMtChanMgr::OnCodecBweStatus_Ntf},
    {ev::Ev_Mtpa_PeerBandWidth_Ntf, &CMtChanMgr::PeerBandWidth_Ntf},
};

}  // namespace mtchanmgr_bwe

void CMtChanMgr::RegBweRoutes() { (void)RegRoutes(mtchanmgr_bwe::kBweRoutes); }

namespace mtchanmgr_bwe {

// What one status report says, for the check that every counted encoder
// agrees: the receiver of each and whether its estimate is above (1) or
// below (0) what the channel sends now. Ten entries; the media side reports
// one status per encoder, so more do not occur, and those beyond ten are
// left out of the check.
struct BweCollect {
  static constexpr uint32_t kMax = 10;
  uint32_t qwid[kMax] = {};
  uint32_t up[kMax] = {};
  uint32_t count = 0;
  uint32_t ignored = 0;

  void Add(uint32_t receiverId, uint32_t isUp) {
    if (count >= kMax) {
      ++ignored;
      return;
    }
    qwid[count] = receiverId;
    up[count] = isUp;
    ++count;
  }
  static bool AllSame(const uint32_t* values, uint32_t n) {
    for (uint32_t i = 1; i < n; ++i) {
      if (values[i] != values[i - 1]) return false;
    }
    return true;
  }
};

}  // namespace mtchanmgr_bwe

uint32_t CMtChanMgr::OnCodecBweStatus_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* status = msg->GetBody<mt::TCodecBweStatus>(0);
  if (status == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::OnCodecBweStatus_Ntf] needs a TCodecBweStatus, dropped\n");
    return 1;
  }
  mtchanmgr_bwe::BweCollect seen;
  // false: the peer cannot take bitrate changes; the report ends here and
  // so does the polling.
  const auto collect = [&](const auto& list, uint32_t chanType, const char* notSupported) {
    for (const mt::TVidBweStatus& one : list) {
      CMtChan* chan = GetChan(chanType, one.vid_enc_id());
      if (chan == nullptr || !chan->IsConnected() || one.receiver_size() != 1) continue;
      const mt::TMtBweReceiver& receiver = one.receiver(0);
      if (!receiver.is_enable()) {
        MT_LOG_INFO(kMdlMtConf, "%s", notSupported);
        return false;
      }
      seen.Add(receiver.qwid(), receiver.bitrate() >= chan->m_wCurBitrate ? 1 : 0);
    }
    return true;
  };
  if (!collect(status->main_vid_enc_status(), mt::emChanSendVideo,
               "[CMtChanMgr::OnCodecBweStatus_Ntf] peer mainstream not support bitrate adjust") ||
      !collect(status->ass_vid_enc_status(), mt::emChanSendAssVideo,
               "[CMtChanMgr::OnCodecBweStatus_Ntf] peer ass_stream not support bitrate adjust")) {
    return 1;
  }
  if (seen.ignored != 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnCodecBweStatus_Ntf] %u counted statuses beyond %u left out of the check",
                seen.ignored, mtchanmgr_bwe::BweCollect::kMax);
  }
  // The next poll: it runs for as long as the media side answers.
  SetTimer(kTimerGetBweStatus, kGetBweStatusMs);

  bool agree = true;
  if (seen.count >= 2 && !mtchanmgr_bwe::BweCollect::AllSame(seen.qwid, seen.count)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnCodecBweStatus_Ntf] the reciever qwid is not same in these Codec stream");
    agree = false;
  }
  if (seen.count >= 2 && !mtchanmgr_bwe::BweCollect::AllSame(seen.up, seen.count)) {
    MT_LOG_INFO(kMdlMtConf,
                "[CMtChanMgr::OnCodecBweStatus_Ntf] bitrate up or down is not same in these Codec stream");
    agree = false;
  }
  if (!agree) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnCodecBweStatus_Ntf] not adjust");
    return 1;
  }
  // Every status goes on, counted or not; the first refusal ends the step.
  for (const mt::TVidBweStatus& one : status->ass_vid_enc_status()) {
    if (AdjustVidBitrate(mt::emChanSendAssVideo, one) == 0) return 1;
  }
  for (const mt::TVidBweStatus& one : status->main_vid_enc_status()) {
    if (AdjustVidBitrate(mt::emChanSendVideo, one) == 0) return 1;
  }
  return 1;
}

uint32_t CMtChanMgr::PeerBandWidth_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* recv = msg->GetBody<mt::TU16>(0);
  const auto* send = msg->GetBody<mt::TU16>(1);
  if (recv == nullptr || send == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::PeerBandWidth_Ntf] needs two TU16, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::PeerBandWidth_Ntf]ptRecvBitrate:%d, ptSendBitrate:%d , m_wPeerPhyBand :%d",
              recv->value(), send->value(), m_wPeerPhyBand);
  const auto band = static_cast<uint16_t>(recv->value() & 0xFFFF);
  if (band == m_wPeerPhyBand) return 1;  // the peer's send bitrate is not used
  m_wPeerPhyBand = band;
  const uint16_t before = m_wSndTotolBit;
  SetSndTotalMaxBitrate();
  (void)SetRcvTotalMaxBitrate();
  if (m_wSndTotolBit != before) VidSndChanBitrateAdjust(2, 0);
  return 1;
}

int CMtChanMgr::OnGetBweStatus_Timer(CMessage* /*msg*/) {
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_CodecGetBweStatus_Cmd);
  (void)PostTo(cmd, emRouteNotify);  // a failed post is logged by PostTo
  MT_LOG_DEBUG(kMdlMtConf, "[CMtChanMgr::OnGetBweStatus_Timer] ...");
  return 1;
}
