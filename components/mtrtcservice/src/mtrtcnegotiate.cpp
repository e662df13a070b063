// Publish and subscribe negotiation of the RTC conference: the transports
// per peer connection, the main publish queue, the publish offers and
// answers between the media bridge and the RTC server, the subscribe offers
// (one at a time at the bridge) and their answers, ICE restarts and the
// retry of failed subscriptions.

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcadp.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconvert.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// Conference message types of the negotiation.
constexpr uint16_t kNegoTransportReq = emRtcConfTransportReq;          // "transport_req"
constexpr uint16_t kNegoTransportDestroy = emRtcConfTransportDestroy;  // "transport_destroy"
constexpr uint16_t kNegoPublishStop = emRtcConfPublishStop;            // "publish_stop"
constexpr uint16_t kNegoSdpPubOffer = emRtcConfSdpPubOffer;            // "sdp_puboffer"
constexpr uint16_t kNegoSdpSubAnswer = emRtcConfSdpSubAnswer;          // "sdp_subanswer"

constexpr uint32_t kNegoStreamDual = 4;      // stream kind: dual video
constexpr uint32_t kNegoHashSha256 = 7;      // emRtcSHA256
constexpr uint32_t kNegoDisNoMediaRes = 22;  // emDisconnect_Nomediaresource
constexpr uint32_t kNegoRetryMs = 3000;
constexpr uint32_t kNegoPriorityMiddle = 1;
constexpr uint32_t kNegoPriorityHigh = 2;
// The hash field of the transport request holds this many characters.
constexpr size_t kNegoMaxHashLen = sizeof(TRtcFingerprint::m_achHash) - 1;

// A transport record made before its request: no trans id, IPv4 with no
// address, reason 1, SHA-256 and the hash.
TRtcTransportRsp NegoFreshTransport(const std::string& hash) {
  TRtcTransportRsp rec{};
  rec.m_tServerAddr.nFamily = 1;
  rec.m_emReason = 1;
  rec.m_tFingerprint.m_emHashAlg = kNegoHashSha256;
  RtcSetField(rec.m_tFingerprint.m_achHash, hash);
  return rec;
}

std::string NegoLastStreamId(const TRtcStreamIdList& rec) {
  return rec.m_vStreamIds.empty() ? std::string() : RtcFieldText(rec.m_vStreamIds.back().m_achStreamId);
}

}  // namespace

// ---------------------------------------------------------------------------
// Peer types and the bridge's offers

uint32_t CMtRtcConfCtrl::PeerTypeOfTransId(const char* achTransId) const {
  // An SDP record without a trans id belongs to no transport (a request
  // still waiting for its answer has no id either).
  if (achTransId == nullptr || achTransId[0] == '\0') return kRtcConnEnd;
  for (const auto& [type, rec] : m_mapTransport) {
    if (rec.m_achTransportId[0] != '\0' &&
        strncmp(rec.m_achTransportId, achTransId, sizeof(rec.m_achTransportId)) == 0) {
      return type;
    }
  }
  return kRtcConnEnd;
}

void CMtRtcConfCtrl::SendGetOfferToRtcMp(uint32_t emCon, uint32_t emMediaType, bool bIceRestart) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_GetOffer_Cmd);
  msg.AddBody(RtcU32(emCon));
  msg.AddBody(RtcU32(emMediaType));
  msg.AddBody(RtcBool(bIceRestart));
  if (emCon == kRtcConnAssPub) msg.AddBody(RtcU32(m_emCurVidLab));
  RtcPostToDispatch(msg, kRtcRouteNotify);
  MT_LOG_INFO(kMdlMtRtcSer,
              "[CMtRtcConfCtrl::SendGetOfferToRtcMp] emCon =  %d, emMediaType=%d,bIceRestart=%d,m_emCurVidLab=%d",
              emCon, emMediaType, bIceRestart ? 1 : 0, m_emCurVidLab);
}

// ---------------------------------------------------------------------------
// Main publish queue

void CMtRtcConfCtrl::PubMainCmd(bool bIceRestart) {
  const uint32_t media = m_pcRtcCall != nullptr ? m_pcRtcCall->JoinConfType() : kRtcMediaAV;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::PubMainCmd] m_bSendMain=%d, emMediaType=%d, bIceRestart=%d, list_size=%d",
              m_bSendMain ? 1 : 0, media, bIceRestart ? 1 : 0, static_cast<int>(m_lstPubOffer.size()));
  if (!m_lstPubOffer.empty()) {
    // Waits its turn; an ICE restart then is a plain publish of the call's media.
    m_lstPubOffer.push_back(media);
    if (media == kRtcPubAudVid) m_lstPubOffer.push_back(kRtcPubSecond);
    return;
  }
  if (bIceRestart) {
    m_lstPubOffer.push_back(kRtcPubIceRestart);
  } else {
    m_lstPubOffer.push_back(media);
    if (media == kRtcPubAudVid) m_lstPubOffer.push_back(kRtcPubSecond);
  }
  PubMainAudOrAudVid(media, bIceRestart);
}

void CMtRtcConfCtrl::PubMainAudOrAudVid(uint32_t emMediaType, bool bIceRestart) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::PubMainAudOrAudVid]  current m_bSendMain: %d, bIceRestart=%d, list_size=%d",
              m_bSendMain ? 1 : 0, bIceRestart ? 1 : 0, static_cast<int>(m_lstPubOffer.size()));
  if (bIceRestart != m_bSendMain) {
    // An ICE restart with nothing published, or a publish of what is
    // published already: no offer, so no answer either. The second exchange
    // of an audio-and-video publish goes with it.
    ProcessNextPub(true);
    return;
  }
  m_bSendMain = true;
  SendGetOfferToRtcMp(kRtcConnPub, emMediaType, bIceRestart);
}

void CMtRtcConfCtrl::UnPubMainCmd() {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::UnPubMainCmd] m_bSendMain=%d, list_size=%d", m_bSendMain ? 1 : 0,
              static_cast<int>(m_lstPubOffer.size()));
  const bool idle = m_lstPubOffer.empty();
  m_lstPubOffer.push_back(kRtcPubStop);
  if (idle) UnPubMainAudOrAudVid();
}

void CMtRtcConfCtrl::UnPubMainAudOrAudVid() {
  if (!m_bSendMain) {
    ProcessNextPub(false);
    return;
  }
  m_bSendMain = false;
  const uint32_t media = m_pcRtcCall != nullptr ? m_pcRtcCall->JoinConfType() : kRtcMediaAV;
  const mt::TU32 con = RtcU32(kRtcConnPub);
  const mt::TU32 type = RtcU32(media);
  RtcPostNotify(ev::Ev_MT_UnPub_Cmd, {&con, &type});
}

void CMtRtcConfCtrl::ProcessNextPub(bool bSkip) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::ProcessNextPub] list_size=%d", static_cast<int>(m_lstPubOffer.size()));
  if (m_lstPubOffer.empty()) return;
  m_lstPubOffer.pop_front();
  while (!m_lstPubOffer.empty()) {
    const uint32_t code = m_lstPubOffer.front();
    switch (code) {
      case kRtcPubAudio:
      case kRtcPubAudVid:
      case kRtcPubIceRestart:
        PubMainAudOrAudVid(code, code == kRtcPubIceRestart);
        return;
      case kRtcPubSecond:
        if (bSkip) ProcessNextPub(true);
        return;
      case kRtcPubStop:
        UnPubMainAudOrAudVid();
        return;
      default:
        m_lstPubOffer.pop_front();
        MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::ProcessNextPub] error type = %d", code);
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// Offers of the bridge, transports

uint32_t CMtRtcConfCtrl::OnPubOffer_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* peer = msg->GetBody<mt::TU32>(0);
  const auto* sdp = msg->GetBody<mt::TString>(1);
  const auto* media = msg->GetBody<mt::TRtcMedialist>(2);
  if (peer == nullptr || sdp == nullptr || media == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] body missing or of another type, dropped");
    return 0;
  }
  const uint32_t emCon = peer->value();
  const auto* ice = msg->GetBody<mt::TBOOL32>(3);
  const bool bIceRestart = ice != nullptr && ice->value();
  m_strPubSdp = sdp->value();
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] emCon=%d, bIceRestart=%d, media_list: %s, sdplen=%d, sdp:%s",
              emCon, bIceRestart ? 1 : 0, DescribeRecord(*media, {.single_line = true}).c_str(),
              static_cast<int>(m_strPubSdp.size()), RtcMaskSdp(m_strPubSdp).c_str());

  if (emCon != kRtcConnPub && emCon != kRtcConnAssPub) {
    // Only the two send connections publish; nothing of theirs to stop.
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] no publish on connection %d, dropped", emCon);
    return 1;
  }

  auto found = m_mapTransport.find(emCon);
  if (found == m_mapTransport.end() || found->second.m_achTransportId[0] == '\0') {
    // No transport yet: ask for one with the offer's fingerprint; the offer
    // waits for the answer.
    std::string finger;
    GetFingerPrint(m_strPubSdp, finger);
    if (finger.size() > kNegoMaxHashLen) {
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] fingerprint of %d characters refused, no transport_req",
                   static_cast<int>(finger.size()));
      return 1;
    }
    msg->Encode(m_mapPubOfferWaitTrans[emCon]);
    TRtcTransportRsp& rec = m_mapTransport[emCon] = NegoFreshTransport(finger);
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] send transportreq finger: %s ", finger.c_str());
    SendConfMsg(kNegoTransportReq, &rec.m_tFingerprint, sizeof(rec.m_tFingerprint));
    return 1;
  }

  TRtcTransportRsp& trans = found->second;
  const bool toSend = emCon == kRtcConnPub ? m_bSendMain : m_bSendDual;
  if (!toSend) {
    // The bridge's offer after an unpublish: stop the published streams.
    TRtcStreamIdList& pub = emCon == kRtcConnAssPub ? m_tAssPubInfo : m_tPubInfo;
    std::memcpy(pub.m_achTransportId, trans.m_achTransportId, sizeof(pub.m_achTransportId));
    if (emCon == kRtcConnAssPub) {
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] send ass_vid pub stop transId: %s,streamid:%s ",
                  RtcFieldText(pub.m_achTransportId).c_str(), NegoLastStreamId(pub).c_str());
    } else {
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] send pub stop transId: %s,streamid:%s ",
                  RtcFieldText(pub.m_achTransportId).c_str(), NegoLastStreamId(pub).c_str());
    }
    SendConfMsg(kNegoPublishStop, &pub, sizeof(pub));
    return 1;
  }

  std::string finger;
  GetFingerPrint(m_strPubSdp, finger);
  if (finger.size() > kNegoMaxHashLen) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] fingerprint of %d characters refused, offer dropped",
                 static_cast<int>(finger.size()));
    return 1;
  }
  const std::string oldFinger = RtcFieldText(trans.m_tFingerprint.m_achHash);
  if (finger != oldFinger) {
    // A new DTLS certificate: the old transport goes, a new one is asked for.
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf]ass destroy  and send transportreq oldfing=%s,newfinger: %s ",
                oldFinger.c_str(), finger.c_str());
    TRtcTransportId old{};
    std::memcpy(old.m_achTransportId, trans.m_achTransportId, sizeof(old.m_achTransportId));
    SendConfMsg(kNegoTransportDestroy, &old, sizeof(old));
    trans = NegoFreshTransport(finger);
    SendConfMsg(kNegoTransportReq, &trans.m_tFingerprint, sizeof(trans.m_tFingerprint));
    msg->Encode(m_mapPubOfferWaitTrans[emCon]);
    return 1;
  }

  TRtcSdpClientParam offer{};
  std::memcpy(offer.m_achTransportId, trans.m_achTransportId, sizeof(offer.m_achTransportId));
  offer.m_strSdp = m_strPubSdp;
  offer.m_bRestartIce = bIceRestart ? 1 : 0;
  offer.m_bSlides = emCon == kRtcConnAssPub ? 1 : 0;
  RtcPubMediaToRids(*media, offer.m_vStreamExtras);
  if (emCon == kRtcConnPub) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] send main pub offer transId: %s ",
                RtcFieldText(offer.m_achTransportId).c_str());
  } else {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubOffer_Ntf] send ass_vid pub offer transId: %s",
                RtcFieldText(offer.m_achTransportId).c_str());
  }
  SendConfMsg(kNegoSdpPubOffer, &offer, sizeof(offer));
  return 1;
}

uint32_t CMtRtcConfCtrl::OnFingerPrint_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* peer = msg->GetBody<mt::TU32>(0);
  const auto* finger = msg->GetBody<mt::TString>(1);
  if (peer == nullptr || finger == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnFingerPrint_Ntf] body missing or of another type, dropped");
    return 1;
  }
  if (finger->value().size() > kNegoMaxHashLen) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnFingerPrint_Ntf] emCon:%d, fingerprint of %d characters refused",
                 peer->value(), static_cast<int>(finger->value().size()));
    return 1;
  }
  TRtcTransportRsp& rec = m_mapTransport[peer->value()] = NegoFreshTransport(finger->value());
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnFingerPrint_Ntf] emCon:%d,  finger_print: %s ", peer->value(),
              finger->value().c_str());
  SendConfMsg(kNegoTransportReq, &rec.m_tFingerprint, sizeof(rec.m_tFingerprint));
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTransport_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* body = msg->GetBody<mt::TBytes>(1);
  if (body == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTransport_Rsp] body missing or of another type, dropped");
    return 1;
  }
  TRtcTransportRsp rsp;
  RtcCopyRecord(body->value(), rsp);
  rsp.m_achTransportId[sizeof(rsp.m_achTransportId) - 1] = '\0';
  rsp.m_tFingerprint.m_achHash[sizeof(rsp.m_tFingerprint.m_achHash) - 1] = '\0';
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTransport_Rsp] transId=%s, finger=%s, emReason=%d", rsp.m_achTransportId,
              rsp.m_tFingerprint.m_achHash, rsp.m_emReason);

  if (rsp.m_achTransportId[0] == '\0' || rsp.m_emReason != 1) {
    // No media without a transport: the call hangs up.
    const mt::TU32 reason = RtcU32(kNegoDisNoMediaRes);
    const mt::TU32 protocol = RtcU32(kRtcProtocol);
    RtcPostSelf(ev::Ev_Mtpa_Hangup_Cmd, {&reason, &protocol});
    return 1;
  }

  // The request this answers: its hash; a pending request before one
  // already answered (two connections may share a certificate).
  auto match = m_mapTransport.end();
  for (auto it = m_mapTransport.begin(); it != m_mapTransport.end(); ++it) {
    if (strncmp(it->second.m_tFingerprint.m_achHash, rsp.m_tFingerprint.m_achHash,
                sizeof(rsp.m_tFingerprint.m_achHash)) != 0) {
      continue;
    }
    if (match == m_mapTransport.end()) match = it;
    if (it->second.m_achTransportId[0] == '\0') {
      match = it;
      break;
    }
  }
  if (match == m_mapTransport.end()) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTransport_Rsp] not find connect_type from transport_rsp info ");
    return 1;
  }
  const uint32_t emCon = match->first;
  match->second = rsp;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTransport_Rsp] con=%d", emCon);

  mt::TNetAddr addr;
  RtcAddrToNetAddr(rsp.m_tServerAddr, addr);
  const mt::TU32 con = RtcU32(emCon);
  RtcPostNotify(ev::Ev_MT_SetStunAddr_Cmd, {&con, &addr});

  if (emCon == kRtcConnPub || emCon == kRtcConnAssPub) {
    auto waiting = m_mapPubOfferWaitTrans.find(emCon);
    if (waiting == m_mapPubOfferWaitTrans.end()) return 1;
    // Taken out first: the offer may have to wait again (a new fingerprint).
    const std::string encoded = std::move(waiting->second);
    m_mapPubOfferWaitTrans.erase(waiting);
    CMtMsg offer;
    if (!offer.Decode(encoded.data(), static_cast<uint16_t>(std::min<size_t>(encoded.size(), kMtMsgMaxLen)))) {
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTransport_Rsp] waiting offer of con=%d does not decode", emCon);
      return 1;
    }
    OnPubOffer_Ntf(&offer, kMtRtcServiceInsId, 0);
    return 1;
  }

  if (emCon == kRtcConnSub && !m_mapStreamList.empty() && m_bRcvStreamRspEnd) {
    PostFullStreamList("CMtRtcConfCtrl::OnTransport_Rsp");
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Answers and offers of the server

uint32_t CMtRtcConfCtrl::OnPubanswer_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* key = msg->GetBody<mt::TU64>(1);
  if (key == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubanswer_Ntf] body missing or of another type, dropped");
    return 1;
  }
  std::unique_ptr<TRtcSdpClientParam> rec = CMtRtcAdp::GetInstance()->TakeSdp(key->value());
  if (rec == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubanswer_Ntf] no sdp kept under key %llu, dropped",
                 static_cast<unsigned long long>(key->value()));
    return 1;
  }
  const uint32_t emCon = PeerTypeOfTransId(rec->m_achTransportId);
  if (emCon == kRtcConnEnd || rec->m_vStreamExtras.empty()) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubanswer_Ntf] return em=%d, size=%d", emCon,
                static_cast<int>(rec->m_vStreamExtras.size()));
    return 1;
  }
  const TRtcStreamRids& last = rec->m_vStreamExtras.back();
  const std::string lastId = RtcFieldText(last.m_achStreamId);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubanswer_Ntf] recv pub answer stream_id: %s, mid=%s, sdplen=%d, sdp=%s",
              lastId.c_str(), RtcFieldText(last.m_achMid).c_str(), static_cast<int>(rec->m_strSdp.size()),
              RtcMaskSdp(rec->m_strSdp).c_str());

  mt::TString sdp;
  sdp.set_value(rec->m_strSdp);
  mt::TRtcMedialist media;
  RtcRidsToMediaList(rec->m_vStreamExtras, media);
  const mt::TU32 con = RtcU32(emCon);
  RtcPostNotify(ev::Ev_MT_SetAnswer_Cmd, {&con, &sdp, &media});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnPubanswer_Ntf] type = %d, bRestartice = %d", emCon,
              rec->m_bRestartIce);

  if (emCon == kRtcConnPub) {
    if (!m_bSendMain) {
      // The answer to a publish_stop.
      m_tPubInfo = TRtcStreamIdList{};
      ProcessNextPub(false);
      return 1;
    }
    if (lastId.empty()) {
      // Refused: the second exchange of an audio-and-video publish is skipped.
      m_bSendMain = false;
      m_tPubInfo = TRtcStreamIdList{};
      ProcessNextPub(true);
      return 1;
    }
    if (!m_lstPubOffer.empty() && m_lstPubOffer.front() != kRtcPubIceRestart) {
      TRtcStreamId entry{};
      RtcSetField(entry.m_achStreamId, lastId);
      m_tPubInfo.m_vStreamIds.push_back(entry);
    }
    ProcessNextPub(false);
    return 1;
  }

  if (emCon == kRtcConnAssPub) {
    uint32_t state = 0;
    if (m_bSendDual) {
      if (!lastId.empty()) {
        m_tAssPubInfo = TRtcStreamIdList{};
        m_tAssPubInfo.m_bSlides = 1;
        TRtcStreamId entry{};
        RtcSetField(entry.m_achStreamId, lastId);
        m_tAssPubInfo.m_vStreamIds.push_back(entry);
        state = 1;
      } else {
        m_bSendDual = false;
        mt::TSysHint hint;
        hint.set_hint_code(mt::emFailtoSendDual);
        RtcPostNotify(ev::Ev_Mtpa_Hint_Ntf, {&hint});
        m_tAssPubInfo = TRtcStreamIdList{};
      }
    } else {
      m_tAssPubInfo = TRtcStreamIdList{};
    }
    const mt::TU32 label = RtcU32(kRtcPcStreamVidLab);
    const mt::TU32 chan = RtcU32(state);
    RtcPostNotify(ev::Ev_Rtc_SendAssState_Ntf, {&label, &chan});
    ProcessNextAssPub();
  }
  return 1;
}

uint32_t CMtRtcConfCtrl::OnSubOffer_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* key = msg->GetBody<mt::TU64>(1);
  if (key == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubOffer_Ntf] body missing or of another type, dropped");
    return 1;
  }
  std::unique_ptr<TRtcSdpClientParam> rec = CMtRtcAdp::GetInstance()->TakeSdp(key->value());
  if (rec == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubOffer_Ntf] no sdp kept under key %llu, dropped",
                 static_cast<unsigned long long>(key->value()));
    return 1;
  }
  m_strSubSdp = rec->m_strSdp;
  const uint32_t emCon = PeerTypeOfTransId(rec->m_achTransportId);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubOffer_Ntf] return em=%d, bIceRestart=%d, size=%d, sdpLen=%d", emCon,
              rec->m_bRestartIce, static_cast<int>(rec->m_vStreamExtras.size()),
              static_cast<int>(rec->m_strSdp.size()));
  if (emCon == kRtcConnEnd) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubOffer_Ntf]111");
    return 1;
  }

  if (rec->m_strSdp.empty()) {
    // Nothing to offer for the step: it counts as answered.
    if (m_wAddStopNum == 0) {
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubOffer_Ntf] empty offer while no answer is expected, ignored");
      return 1;
    }
    const uint16_t before = m_wAddStopNum--;
    if (before == 1) PopAddStoplist();
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubOffer_Ntf]222");
    return 1;
  }

  m_mapSubMid.clear();
  for (const auto& rids : rec->m_vStreamExtras) m_mapSubMid[RtcFieldText(rids.m_achStreamId)] = RtcFieldText(rids.m_achMid);

  CMtMsg offer;
  offer.SetMsgId(ev::Ev_MT_SetOffer_Cmd);
  offer.AddBody(RtcU32(emCon));
  mt::TString sdp;
  sdp.set_value(rec->m_strSdp);
  offer.AddBody(sdp);
  mt::TRtcMedialist media;
  RtcRidsToMediaList(rec->m_vStreamExtras, media);
  offer.AddBody(media);
  offer.AddBody(RtcBool(rec->m_bRestartIce != 0));
  std::string encoded;
  offer.Encode(encoded);
  m_lstSubOffer.push_back(std::move(encoded));
  if (m_lstSubOffer.size() != 1) {
    // The bridge answers one offer at a time; this one waits.
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubOffer_Ntf] m_lstSubOffer:%d InComing sdp: %s ",
                static_cast<int>(m_lstSubOffer.size()), RtcMaskSdp(rec->m_strSdp).c_str());
    return 1;
  }
  RtcPostToDispatch(offer, kRtcRouteNotify);

  if (m_wAddStopNum != 0 && !m_lstAddStop.empty()) {
    const uint32_t type = m_lstAddStop.front().m_emType;
    if (type == kRtcStepSubDual || type == kRtcStepStopDual) {
      m_bRecvDual = type == kRtcStepSubDual;
      const mt::TU32 label = RtcU32(kRtcPcStreamVidLab);
      const mt::TU32 chan = RtcU32(m_bRecvDual ? 1 : 0);
      RtcPostNotify(ev::Ev_Rtc_RecvAssState_Ntf, {&label, &chan});
    }
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubOffer_Ntf] InComing sdp: %s ", RtcMaskSdp(rec->m_strSdp).c_str());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnSubAnswer_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* peer = msg->GetBody<mt::TU32>(0);
  if (peer == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubAnswer_Ntf] body missing or of another type, dropped");
    return 1;
  }
  const uint32_t emCon = peer->value();

  // The answer is given: the front offer leaves; the next one goes to the
  // bridge as it was kept, or the step is complete.
  auto advance = [this] {
    if (!m_lstSubOffer.empty()) m_lstSubOffer.pop_front();
    if (!m_lstSubOffer.empty()) {
      RtcPostEncodedToDispatch(m_lstSubOffer.front());
    } else if (m_wAddStopNum == 0) {
      PopAddStoplist();
    }
  };

  if (msg->GetBodyCount() <= 1) {
    // The bridge could not answer: the offer counts as answered.
    if (m_wAddStopNum == 0) {
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubAnswer_Ntf]m_wAddStopNum is error !!!!!");
      return 1;
    }
    --m_wAddStopNum;
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubAnswer_Ntf]begin wAddStopNum=%d ", m_wAddStopNum);
    advance();
    return 1;
  }

  const auto* sdp = msg->GetBody<mt::TString>(1);
  const auto* media = msg->GetBody<mt::TRtcMedialist>(2);
  if (sdp == nullptr || media == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubAnswer_Ntf] body missing or of another type, dropped");
    return 1;
  }
  const auto* ice = msg->GetBody<mt::TBOOL32>(3);
  const bool bIceRestart = ice != nullptr && ice->value();
  MT_LOG_INFO(kMdlMtRtcSer,
              "[CMtRtcConfCtrl::OnSubAnswer_Ntf]begin emCon=%d, sdplen=%d, wAddStopNum=%d, bIceRestart=%d, media_list: %s",
              emCon, static_cast<int>(sdp->value().size()), m_wAddStopNum, bIceRestart ? 1 : 0,
              DescribeRecord(*media, {.single_line = true}).c_str());
  if (m_wAddStopNum == 0) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubAnswer_Ntf]m_wAddStopNum is error !!!!!");
    return 1;
  }
  --m_wAddStopNum;

  TRtcSdpClientParam answer{};
  RtcSetField(answer.m_achTransportId, TransIdOf(emCon));
  answer.m_strSdp = sdp->value();
  answer.m_bRestartIce = bIceRestart ? 1 : 0;
  RtcAnswerMediaToRids(*media, answer.m_vStreamExtras);
  SendConfMsg(kNegoSdpSubAnswer, &answer, sizeof(answer));
  advance();
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSubAnswer_Ntf] end sdp=%s", RtcMaskSdp(answer.m_strSdp).c_str());
  return 1;
}

// ---------------------------------------------------------------------------
// ICE restart, retry of failed subscriptions

uint32_t CMtRtcConfCtrl::OnIceRestart_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* peer = msg->GetBody<mt::TU32>(0);
  if (peer == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnIceRestart_Req] body missing or of another type, dropped");
    return 1;
  }
  const uint32_t emCon = peer->value();
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnIceRestart_Req] emConType = %d ", emCon);
  switch (emCon) {
    case kRtcConnPub:
      PubMainCmd(true);
      break;
    case kRtcConnSub: {
      TRtcAddStopItem item;
      item.m_emType = kRtcStepIceRestart;
      RtcSetField(item.m_tIce.m_achTransportId, TransIdOf(kRtcConnSub));
      PushCheckAddStop(item);
      break;
    }
    case kRtcConnAssPub: {
      const mt::TU32 label = RtcU32(m_emCurVidLab);
      const mt::TBOOL32 iceRestart = RtcBool(true);
      CMtMsg open = MtMakeMsg(ev::Ev_Mtpa_OpenAssStream_Cmd, {&label, &iceRestart});
      OnOpenAssStream_Cmd(&open, kMtRtcServiceInsId, 0);
      break;
    }
    default:
      break;
  }
  return 1;
}

int CMtRtcConfCtrl::OnRetrySubErrCmd(CMessage*) {
  SetTimer(kTimerRtcRetrySubErr, kNegoRetryMs);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRetrySubErrCmd]m_lstSubErr:%d,m_tNextPlayParam:%d,m_lstAddStop:%d",
              static_cast<int>(m_lstSubErr.size()), m_tNextPlayParam.playlist_size(),
              static_cast<int>(m_lstAddStop.size()));
  if (!m_lstSubErr.empty() && m_tNextPlayParam.playlist_size() == 0 && m_lstAddStop.empty()) {
    TRtcSubscribe dual{};
    TRtcSubscribe main{};
    const std::string subTransId = TransIdOf(kRtcConnSub);
    RtcSetField(dual.m_achTransportId, subTransId);
    RtcSetField(main.m_achTransportId, subTransId);
    for (const std::string& id : m_lstSubErr) {
      const auto stream = m_mapStreamList.find(id);
      const auto wanted = m_mapSubVideo.find(id);
      if (stream == m_mapStreamList.end() || wanted == m_mapSubVideo.end() || m_mapSubMid.count(id) != 0) continue;
      const bool isDual = static_cast<uint32_t>(stream->second.m_emMediaType) == kNegoStreamDual;
      TRtcSubscribe& rec = isDual ? dual : main;
      if (rec.m_wStreamNum >= kRtcMaxSubStreamNum) continue;
      TRtcSubStream& entry = rec.m_atStream[rec.m_wStreamNum++];
      RtcSetField(entry.m_achStreamId, id);
      entry.m_byLayerNum = 1;
      entry.m_atLayer[0].m_emResolution = static_cast<int32_t>(RtcResToCode(wanted->second));
      entry.m_emPriority = static_cast<int32_t>(isDual ? kNegoPriorityHigh : kNegoPriorityMiddle);
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRetrySubErrCmd]add Stream:%s", id.c_str());
    }
    if (dual.m_wStreamNum != 0) {
      TRtcAddStopItem item;
      item.m_emType = kRtcStepSubDual;
      item.m_tSub = dual;
      PushCheckAddStop(item);
    }
    if (main.m_wStreamNum != 0) {
      TRtcAddStopItem item;
      item.m_emType = kRtcStepSub;
      item.m_tSub = main;
      PushCheckAddStop(item);
    }
  }
  m_lstSubErr.clear();
  return 1;
}

// ---------------------------------------------------------------------------
// Subscription steps

void CMtRtcConfCtrl::PushCheckAddStop(const TRtcAddStopItem& item) {
  m_lstAddStop.push_back(item);
  if (m_lstAddStop.size() == 1) {
    DoSubStop(m_lstAddStop.front());
    return;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::PushCheckAddStop] m_lstAddStop size=%d ,emType=%d,sub or change %d",
              static_cast<int>(m_lstAddStop.size()), item.m_emType, item.m_tSub.m_wStreamNum);
}
