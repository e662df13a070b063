// A text from the NMS (or from a peer playing the NMS) through every parser
// of the registration, status and command messages, and the eventid read
// the adapter's dispatch makes first.
// Each parser starts from a zeroed record; afterwards every text field is
// terminated within itself, counts lie within their lists, flags are 0 or 1,
// an event number is 0 or a number of the catalogue, and a parser that
// failed left its record and number as they were. A parser that succeeded
// on a text implies the text was an object with a string "eventid" where
// the parser requires one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "nms/agt_records.h"
#include "nms/nms_catalogue.h"
#include "nms/nms_codec.h"
#include "nms/nms_events.h"
#include "zurtest/task_stack.h"
#include "mtabstractinstance/mtapps.h"

// The task that parses the input in the program: the "agentadp" application
// parses the texts.
MT_FUZZ_TASK_STACK(MtAppRow(kMtAgentAdpApp).stackSize);

namespace {

template <size_t N>
void NmsFuzzText(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

void NmsFuzzFlag(uint32_t flag) {
  if (flag > 1) std::abort();
}

void NmsFuzzEvent(uint32_t event) {
  if (event != 0 && (event < kNmsEventFirst || event > kNmsEventLast)) std::abort();
}

template <typename T>
bool NmsFuzzZero(const T& rec) {
  const T zero{};
  return std::memcmp(&rec, &zero, sizeof(T)) == 0;
}

// A parser with an event output: on failure both stay as they were; on
// success the text's "eventid" was a string, so the dispatch's read agrees.
template <typename T, typename Parse>
T NmsFuzzRun(std::string_view text, bool eventIdOk, uint32_t eventIdEvent, Parse parse) {
  T rec{};
  uint32_t event = 0;
  if (parse(text, event, rec)) {
    if (!eventIdOk || event != eventIdEvent) std::abort();
  } else if (event != 0 || !NmsFuzzZero(rec)) {
    std::abort();
  }
  NmsFuzzEvent(event);
  return rec;
}

void NmsFuzzNetworkCfg(const TAgtNetworkCfg& cfg) {
  NmsFuzzFlag(cfg.m_bPktLossResend);
  NmsFuzzFlag(cfg.m_bAudioFirst);
  NmsFuzzFlag(cfg.m_bFec);
  NmsFuzzFlag(cfg.m_bDecodePayloadAuto);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  uint32_t eventIdEvent = 0;
  const bool eventIdOk = ParseEventIdJson(text, eventIdEvent);
  if (!eventIdOk && eventIdEvent != 0) std::abort();
  NmsFuzzEvent(eventIdEvent);

  // The refusal of the registration.
  (void)NmsFuzzRun<uint32_t>(text, eventIdOk, eventIdEvent, ParseReasonCodeJson);

  const auto devReg = NmsFuzzRun<TAgtDevRegInfo>(text, eventIdOk, eventIdEvent, ParseDevRegReqJson);
  NmsFuzzText(devReg.m_achDevId);
  NmsFuzzText(devReg.m_achDevType);
  NmsFuzzText(devReg.m_achApsDomain);
  NmsFuzzText(devReg.m_achApsIp);
  NmsFuzzText(devReg.m_achLocalIp);
  NmsFuzzText(devReg.m_achDns);
  NmsFuzzText(devReg.m_achDevVer);
  NmsFuzzText(devReg.m_achDevName);
  NmsFuzzText(devReg.m_achOem);
  NmsFuzzText(devReg.m_achOs);
  NmsFuzzText(devReg.m_achCpuType);

  const auto types = NmsFuzzRun<TAgtSrvTypeList>(text, eventIdOk, eventIdEvent, ParseSrvTypeListJson);
  if (types.m_byCount > kAgtMaxSrv) std::abort();
  for (const auto& type : types.m_aachSrvType) NmsFuzzText(type);

  const auto states = NmsFuzzRun<TAgtSrvStateList>(text, eventIdOk, eventIdEvent, ParseSrvStateListJson);
  if (states.m_byCount > kAgtMaxSrv) std::abort();
  for (const TAgtSrvState& state : states.m_atSrvState) {
    NmsFuzzText(state.m_achSrvType);
    NmsFuzzText(state.m_achIp);
  }

  const auto alarm = NmsFuzzRun<TAlarmInfo>(text, eventIdOk, eventIdEvent, ParseAlarmJson);
  if (alarm.m_nStatus != 0 && alarm.m_nStatus != 1) std::abort();
  NmsFuzzText(alarm.m_achReportTime);

  {
    TAgtSrvState state{};
    if (!ParseSrvStateJson(text, state) && !NmsFuzzZero(state)) std::abort();
    NmsFuzzText(state.m_achSrvType);
    NmsFuzzText(state.m_achIp);
  }

  {
    std::string devId = "unset";
    if (!ParseDevIdJson(text, devId) && devId != "unset") std::abort();
  }

  const auto upload = NmsFuzzRun<TAgtUploadReq>(text, eventIdOk, eventIdEvent, ParseUploadReqJson);
  NmsFuzzText(upload.m_achDevId);
  NmsFuzzText(upload.m_achDevType);
  NmsFuzzText(upload.m_achUploadDir);
  NmsFuzzText(upload.m_achKey);

  const auto capture = NmsFuzzRun<TAgtNetCapReq>(text, eventIdOk, eventIdEvent, ParseNetCapReqJson);
  NmsFuzzText(capture.m_achNetCard);
  NmsFuzzText(capture.m_achDevId);
  NmsFuzzText(capture.m_achDevType);
  NmsFuzzText(capture.m_achUploadDir);
  NmsFuzzText(capture.m_achKey);

  // The commands that require nothing succeed on every object.
  {
    TAgtVideoFormatCfg video{};
    TAgtRegAddrCfg reg{};
    TAgtNetworkCfgCmd network{};
    TAgtMediaCollectCfg media{};
    const bool videoOk = ParseVideoFormatCfgJson(text, video);
    const bool regOk = ParseRegAddrCfgJson(text, reg);
    const bool networkOk = ParseNetworkCfgJson(text, network);
    const bool mediaOk = ParseMediaCollectCfgJson(text, media);
    if (videoOk != regOk || regOk != networkOk || networkOk != mediaOk) std::abort();
    if (eventIdOk && !videoOk) std::abort();
    if (!videoOk && !(NmsFuzzZero(video) && NmsFuzzZero(reg) && NmsFuzzZero(network) && NmsFuzzZero(media))) {
      std::abort();
    }
    NmsFuzzText(video.m_achDevId);
    NmsFuzzText(video.m_achDevType);
    NmsFuzzText(video.m_achCfg);
    NmsFuzzText(reg.m_achDevId);
    NmsFuzzText(reg.m_achDevType);
    NmsFuzzText(reg.m_achCfg);
    NmsFuzzText(network.m_achDevId);
    NmsFuzzText(network.m_achDevType);
    NmsFuzzNetworkCfg(network.m_tNetworkCfg);
    NmsFuzzFlag(media.m_bStart);
    NmsFuzzText(media.m_achMedia);
    NmsFuzzText(media.m_achCodec);
    NmsFuzzText(media.m_achRawText);
    const size_t raw = std::min<size_t>(text.size(), sizeof(media.m_achRawText) - 1);
    if (mediaOk && (std::memcmp(media.m_achRawText, text.data(), raw) != 0 || media.m_achRawText[raw] != '\0')) {
      std::abort();
    }
  }
  return 0;
}
