#pragma once
// Audio channels: main audio (types 0 and 1) and second audio (types 4 and
// 5, same behaviour). A connected channel sets up and starts the media
// side's audio encoder or decoder (SRTP or key, payload tables, codec
// parameters, RTCP mode); in the desktop-encoding mode a send channel hands
// the encoder's parameters to the desktop side instead.

#include <cstdint>

#include "conf/mtchan.h"

namespace mt {
class TAudEncDecParam;
}

class CMtAudChan : public CMtChan {
 public:
  explicit CMtAudChan(CAbstractIns* ins);
  ~CMtAudChan() override;

  void Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) override;
  void Print() override;
  uint32_t GetAudFormat(uint32_t& format) override;
  uint32_t OnChanConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t OnChanDisConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t OnSetNatTraversal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  void ResetChan() override;
  void UpdateChanDsInfo() override;

  // The telephone-event (DTMF) parameter negotiated on the channel; its
  // is_tlp_event is false while none was.
  const mt::TAudChanParam& DtmfParam() const { return m_tDtmfAudParam; }

  mt::TRpAudChanParam m_tAudChanParam;     // the peer's parameters
  mt::TAudChanParam m_tCurAudChanParam;    // the one in use (first of the list)
  uint32_t m_emAudLabel = 0;               // EmMtAudLabel
  mt::TAudChanParam m_tDtmfAudParam;       // last telephone event of the list

 private:
  // The peer's parameters; the first of the list becomes the one in use
  // (an empty list leaves it as it was).
  void TakeAudChanParam(const mt::TRpAudChanParam& param);
  // The last telephone event of the list (none: left as it was).
  void PickDtmfParam();
  // The codec parameters of one negotiated audio parameter.
  static void FillAudEncDecParam(mt::TAudEncDecParam& out, const mt::TAudChanParam& param);
  // Desktop-encoding mode: the encoder's parameters to the desktop side.
  void NotifyToUIStartAudEnc();
  // SRTP or key, payload tables, codec parameters, RTCP mode, start.
  void StartSendRecvAudio();
  // Stop, then SRTP off or the key emptied when the media used them.
  void StopSendRecvAudio();
  // The channel uses SRTP (the peer's setting).
  bool SrtpOn() const { return m_tAudChanParam.srtp_param().is_srtp_enable(); }
  // The parameter in use carries a key.
  bool HasKey() const { return m_tCurAudChanParam.has_encry_key() && !m_tCurAudChanParam.encry_key().key().empty(); }
};

class CMtAssAudChan : public CMtAudChan {
 public:
  using CMtAudChan::CMtAudChan;
  ~CMtAssAudChan() override;
};
