#pragma once
// The media channels of a call (audio, video, assistant audio and video,
// far-end camera control). The channel manager owns one object per channel
// and reaches it only through the operations below.
//
// This is the channels' first form: binding, handle, state, release and the
// bitrate figures the manager and conference control read. The channels'
// own message handlers come with the channel work; until then a channel's
// map is empty and it takes no message.

#include <cstdint>

#include "mtserviceabstracthandler.h"
#include "enum.pb.h"
#include "structconf.pb.h"

class CAbstractIns;
class CMtCall;

class CMtChan : public CMtServiceAbstractHandler {
 public:
  explicit CMtChan(CAbstractIns* ins) : CMtServiceAbstractHandler(ins) {}
  ~CMtChan() override = default;

  using CMtServiceAbstractHandler::Init;

  // Binds the channel: call, type, index, app_chan = index << 16 | type;
  // builds the channel's map and subscribes it (nothing while it is empty).
  virtual void Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call);

  // EmMtVidLabel of a video channel; 0 for channels without video.
  virtual uint32_t GetVidLabel() { return 0; }
  // State, handle and figures to the debug print channel.
  virtual void Print();
  // A channel that is not idle goes through its disconnect handling and
  // returns to idle; an idle channel is not touched.
  void Release();
  // Stores a new send bitrate (the same value again changes nothing).
  void SetBitrate(uint16_t bitrate);
  void SetVidRation(uint32_t ration) { m_dwVidRation = ration; }
  uint32_t GetVidRation() const { return m_dwVidRation; }

  mt::TMtConfHandle* GetConfHandler() { return &m_tConfHandle; }
  const mt::TMtConfHandle* GetConfHandler() const { return &m_tConfHandle; }
  uint32_t GetChanType() const { return m_dwChanType; }
  uint32_t GetChanIndex() const { return m_dwChanIndex; }

  uint32_t m_emChanState = mt::emChanIdle;  // EmMtChanState
  uint16_t m_wCurBitrate = 0;             // current send bitrate, kbit/s
  uint16_t m_wPeerBitrate = 0;            // the peer's flow-control limit; 0 while none
  uint16_t m_wMedianetBitRate = 0;        // from bandwidth estimates
  uint32_t m_dwVidRation = 0;             // share of the video send allocation, percent
  mt::TVidChanParam m_tVidChanParam;
  mt::TAudChanParam m_tAudChanParam;

 protected:
  // Disconnect handling: back to idle.
  virtual void OnChanDisConnected();

  CMtCall* m_pcMtCall = nullptr;
  uint32_t m_dwChanType = 0;
  uint32_t m_dwChanIndex = 0;
  mt::TMtConfHandle m_tConfHandle;
};

class CMtAudChan : public CMtChan {
 public:
  using CMtChan::CMtChan;
};

class CMtVidChan : public CMtChan {
 public:
  using CMtChan::CMtChan;
};

class CMtAssAudChan : public CMtChan {
 public:
  using CMtChan::CMtChan;
};

class CMtAssVidChan : public CMtChan {
 public:
  using CMtChan::CMtChan;
};

class CMtFeccChan : public CMtChan {
 public:
  using CMtChan::CMtChan;
};
