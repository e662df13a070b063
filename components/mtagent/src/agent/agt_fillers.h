#pragma once
// The parts of the NMS records that come from schema records and the data
// store. The caller zeroes each record first, fills the rest and posts it.
// Texts are cut to their field less one and terminated; lists to the
// record's capacity.

#include "nms/agt_records.h"
#include "nms/agt_report_records.h"

namespace mt {
class TNMSLogInCfg;
class TServerInfo;
class TMTAgentCameraInfolist;
class TMTAgentMicrophoneList;
class TMTAgentLoudspeakerList;
class TVantorCameraInfolist;
class TMicrophoneList;
class TAgentCodecStatistic;
class TMTAgentDevicePFMInfo;
}  // namespace mt

// CMtAgentMsgHandler::SetAgentLoginMtInfo (agent_handler.h), defined in
// agt_fillers.cpp: the NMS address block and the identity part of the
// registration record from the login configuration (sip_addr and gk_addr
// cleared).
// sip_addr then gk_addr: two consecutive 129-byte texts; a field whose
// protocol is not registered keeps its content.
void AgtFillRegAddrs(char* sipAddr, char* gkAddr);
// An alarm of this moment: its code, its status (1 raised, 0 cleared) and
// the local time text.
TAlarmInfo AgtFillAlarm(uint32_t codeId, uint32_t status);
void AgtFillSrvState(TAgtSrvState& state, const mt::TServerInfo& info);
void AgtFillPortInfo(TAgtPfmInfo& pfm);
void AgtFillNetworkCfg(TAgtNetworkCfg& cfg);
void AgtFillCameraList(TAgtDeviceList& list, const mt::TMTAgentCameraInfolist& cameras);
void AgtFillMicrophoneList(TAgtDeviceList& list, const mt::TMTAgentMicrophoneList& mics);
void AgtFillVantorCameraList(TAgtDeviceList& list, const mt::TVantorCameraInfolist& cameras);
void AgtFillMicInfoList(TAgtDeviceList& list, const mt::TMicrophoneList& mics);
void AgtFillMicStatus(TAgtPfmInfo& pfm, const mt::TMTAgentMicrophoneList& mics);
void AgtFillSpeakerStatus(TAgtPfmInfo& pfm, const mt::TMTAgentLoudspeakerList& speakers);
// The same blocks from the device part of a performance report, whose
// status the NMS reads inverted (kInverted).
enum class AgtFillSense { kAsIs, kInverted };
void AgtFillMicStatus(TAgtPfmInfo& pfm, const mt::TMTAgentDevicePFMInfo& device, AgtFillSense sense);
void AgtFillSpeakerStatus(TAgtPfmInfo& pfm, const mt::TMTAgentDevicePFMInfo& device, AgtFillSense sense);
void AgtFillPfmChannels(TAgtPfmInfo& pfm, const mt::TAgentCodecStatistic& statistic);
