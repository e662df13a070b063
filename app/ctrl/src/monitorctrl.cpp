// CMonitorCtrl (see monitorctrl.h): the requests that add parameter records
// of their own, the kept lost-packet value and the call capabilities (the
// other requests are table rows, tables/forward_devices.tsv).

#include "mtc/ctrl/monitorctrl.h"

#include <cstring>
#include <memory>

#include "ctrlprint.h"
#include "mtapi/mtapi_vc.h"

namespace {
namespace monitor_cap {  // names of this file only (the library builds in unity batches)

// The enumerations' values the built capabilities use.
enum : int32_t {
  kAudG711a = 0,   // emAG711a
  kAudG711u = 1,   // emAG711u
  kAudG7221 = 8,   // emAG7221
  kAudOpus = 12,   // emAOpus
  kVidH264 = 4,    // emVH264
  kBaseline = 1,   // emBaseline
  kHigh = 8,       // emHigh
  kVideoStreamLabel = 21,  // emVideoStreamVidLab
  kResCIF = 3,             // emMtCIF
  k4CIF = 5,               // emMt4CIF
  kVGA1024x768 = 12,       // emMtVGA1024x768
  kHD720p = 17,            // emMtHD720p1280x720
  kHD1080p = 21,           // emMtHD1080p1920x1080
};

// The resolution codes the callers pass.
constexpr uint32_t kCodeCIF = 3, kCode4CIF = 5, kCode720p = 17;

struct VidItem {
  int32_t res;
  uint32_t fps;
  uint32_t kbps;
};

void AddItem(TVidFormatCap_Api& format, const VidItem& item) {
  TVidDes_Api& d = format.atItem[format.dwItemNum++];
  d.emRes = item.res;
  d.dwMpi = item.fps;
  d.dwMaxBitrate = item.kbps;
}

// One H.264 format of a video list, holding the items.
void AddH264(TVidCapList_Api& list, int32_t profile, const VidItem* items, size_t count) {
  TVidFormatCap_Api& f = list.atVidList[list.dwVidListCount++];
  f.emFormat = kVidH264;
  f.emProfile = profile;
  for (size_t i = 0; i < count; ++i) AddItem(f, items[i]);
}

// The preset items of a resolution code (send: the 720p preset at 15
// frames/s) and the line's name; at most three.
struct Preset {
  VidItem items[3];
  size_t count;
  const char* name;
};

Preset PresetOf(uint32_t code, bool send) {
  switch (code) {
    case kCodeCIF:
      return {{{kResCIF, 30, 768}}, 1, "emMtCIF_Api"};
    case kCode4CIF:
      return {{{k4CIF, 30, 768}, {kResCIF, 30, 768}}, 2, "emMt4CIF_Api"};
    case kCode720p:
      return {{{kHD720p, send ? 15u : 30u, 2048}, {k4CIF, 30, 2048}, {kResCIF, 30, 2048}}, 3, "emMtHD720p1280x720_Api"};
    default:
      return {{{k4CIF, 30, 768}}, 1, nullptr};
  }
}

// A capability from zero: the four audio formats, the main video's two
// H.264 formats (High, then Baseline) with the code's presets, the shared
// content's video (Baseline, then High) with its one item; no shared audio.
void BuildCap(TMtSendCap_Api& cap, uint32_t code, bool send) {
  std::memset(&cap, 0, sizeof cap);
  TAudCapList_Api& aud = cap.atMainAudSendCap[0];
  for (int32_t f : {kAudOpus, kAudG7221, kAudG711a, kAudG711u}) aud.atAudList[aud.dwAudListCount++].emFormat = f;
  cap.dwMainAudSendCapNum = 1;

  const Preset preset = PresetOf(code, send);
  TVidCapList_Api& main = cap.atMainVidSendCap[0];
  AddH264(main, kHigh, preset.items, preset.count);
  AddH264(main, kBaseline, preset.items, preset.count);
  cap.dwMainVidSendCapNum = 1;
  const char* side = send ? "send" : "Recv";
  if (preset.name != nullptr) {
    mtc::ctrl::CtrlPrint("SetCallCapPlusCmd: %s %s \n", side, preset.name);
  } else {
    mtc::ctrl::CtrlPrint("SetCallCapPlusCmd: %s default \n", side);
  }

  const VidItem shared = send ? VidItem{kVGA1024x768, 5, 768} : VidItem{kHD1080p, 5, 2048};
  TVidCapList_Api& ass = cap.atAssVidSendCap[0];
  if (send) ass.emVidLab = kVideoStreamLabel;
  AddH264(ass, kBaseline, &shared, 1);
  AddH264(ass, kHigh, &shared, 1);
  cap.dwAssVidSendCapNum = 1;
}

// The codec stream requests with all-zero address records.
uint32_t PairCmd(uint32_t (*entry)(uint32_t, uint32_t, const TRtpRtcpPair_Api*, uint32_t), uint32_t type,
                 uint32_t index, uint32_t session) {
  TRtpRtcpPair_Api pair;
  std::memset(&pair, 0, sizeof pair);
  return entry(type, index, &pair, session);
}

}  // namespace monitor_cap
}  // namespace

CMonitorCtrl::CMonitorCtrl() { RegisterTableHandlers(); }

CMonitorCtrl::~CMonitorCtrl() = default;

void CMonitorCtrl::RegisterHandlers() {}

uint32_t CMonitorCtrl::StartStreamBroadcastCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId) {
  TNetAddr_Api rtp, rtcp;
  std::memset(&rtp, 0, sizeof rtp);
  std::memset(&rtcp, 0, sizeof rtcp);
  return ZrtMt_StartStreamBroadcastCmd(dwCodecType, dwCodecIdx, &rtp, &rtcp, dwSessionId);
}

uint32_t CMonitorCtrl::StartStreamTransCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId) {
  return monitor_cap::PairCmd(&ZrtMt_StartStreamTransCmd, dwCodecType, dwCodecIdx, dwSessionId);
}

uint32_t CMonitorCtrl::StopStreamTransCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId) {
  return monitor_cap::PairCmd(&ZrtMt_StopStreamTransCmd, dwCodecType, dwCodecIdx, dwSessionId);
}

uint32_t CMonitorCtrl::StartRecoderCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId) {
  return monitor_cap::PairCmd(&ZrtMt_StartRecoderCmd, dwCodecType, dwCodecIdx, dwSessionId);
}

uint32_t CMonitorCtrl::StopRecoderCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId) {
  return monitor_cap::PairCmd(&ZrtMt_StopRecoderCmd, dwCodecType, dwCodecIdx, dwSessionId);
}

uint32_t CMonitorCtrl::GetStreamLostPack(uint32_t dwSessionId) {
  uint32_t value = 0;
  return ZrtMt_GetStreamLostPack(&value, dwSessionId) == 0 ? value : 0;
}

uint32_t CMonitorCtrl::SetCallCapCmd(TMtSendCap_Api tSendCap, TMtSendCap_Api tRecvCap, uint32_t dwValue,
                                     uint32_t dwSessionId) {
  return ZrtMt_SetCallCap(&tSendCap, &tRecvCap, dwValue, dwSessionId);
}

uint32_t CMonitorCtrl::SetCallCapPlusCmd(uint32_t dwSendRes, uint32_t dwRecvRes, uint32_t dwValue,
                                         uint32_t dwSessionId) {
  mtc::ctrl::CtrlPrint("SetCallCapPlusCmd: (%d:%d:%d)\n", int(dwSendRes), int(dwRecvRes), int(dwValue));
  // Two records of 32 KB each: off the caller's stack.
  auto send = std::make_unique<TMtSendCap_Api>();
  auto recv = std::make_unique<TMtSendCap_Api>();
  monitor_cap::BuildCap(*send, dwSendRes, true);
  monitor_cap::BuildCap(*recv, dwRecvRes, false);
  mtc::ctrl::CtrlPrint("SetCallCapPlusCmd: ZrtMt_SetCallCap(%d) \n",
                       int(send->atMainVidSendCap[0].atVidList[0].atItem[0].emRes));
  return ZrtMt_SetCallCap(send.get(), recv.get(), dwValue, dwSessionId);
}
