#pragma once
// Audio channels: main audio (types 0 and 1) and second audio (types 4 and
// 5, same behaviour). A connected channel sets up and starts the media
// side's audio encoder or decoder (SRTP or key, payload tables, codec
// parameters, RTCP mode); in the desktop-encoding mode a send channel hands
// the encoder's parameters to the desktop side instead.

#include <cstdint>

#include "conf/mtchan.h"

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
};

class CMtAssAudChan : public CMtAudChan {
 public:
  using CMtAudChan::CMtAudChan;
  ~CMtAssAudChan() override;
};
