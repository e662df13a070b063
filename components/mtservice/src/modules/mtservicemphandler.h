#pragma once
// Module 5: the media-processing bridge. Stand-in: mute and quiet, which
// conference control hands it directly.

#include <cstdint>

#include "modules/mtservicemodule.h"

class CMtServiceMpHandler : public CMtServiceModule<CMtServiceMpHandler> {
 public:
  // msg's first body is a TBOOL32 mute flag: posts Ev_MT_CodecMute_Cmd to the
  // media side and Ev_MT_BLL_CodecMute_Ntf (mode 2) with the flag, writes
  // emMt_Rt_IsMute, then has conference control send its status to the
  // peer. 1 (also when the body is missing: logged, nothing posted).
  uint32_t OnMuteCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The same for the speaker: Ev_MT_CodecQuiet_Cmd, Ev_MT_BLL_CodecQuiet_Ntf,
  // emMt_Rt_IsQuite.
  uint32_t OnQuietCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

 private:
  friend class CMtServiceModule<CMtServiceMpHandler>;
  CMtServiceMpHandler() : CMtServiceModule(nullptr) {}
};
