// Conference bodies of members, invitations, chair and speaker answers,
// terminal control and status, far-end camera control, terminal information
// and chime-in status.

#include "body_codec.h"
#include "body_json.h"

void RtcBuildBody(const TRtcTerminalList&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcTerminalList&) { return true; }
void RtcBuildBody(const TRtcInviteList&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcInviteList&) { return true; }
void RtcBuildBody(const TRtcInviteError&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcInviteError&) { return true; }
void RtcBuildBody(const TRtcApplyResult&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcApplyResult&) { return true; }
void RtcBuildBody(const TRtcTerCtrl&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcTerCtrl&) { return true; }
void RtcBuildBody(const TRtcAudioVolume&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcAudioVolume&) { return true; }
void RtcBuildBody(const TRtcTerStatusInd&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcTerStatusInd&) { return true; }
void RtcBuildBody(const TRtcTerStatusList&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcTerStatusList&) { return true; }
void RtcBuildBody(const TRtcSpeakerInd&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcSpeakerInd&) { return true; }
void RtcBuildBody(const TRtcSeeBroadcast&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcSeeBroadcast&) { return true; }
void RtcBuildBody(const TRtcFeccMsg&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcFeccMsg&) { return true; }
void RtcBuildBody(const TRtcTermInfoCmdList&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcTermInfoCmdList&) { return true; }
void RtcBuildBody(const TRtcTermInfoErrorList&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcTermInfoErrorList&) { return true; }
void RtcBuildBody(const TRtcChimeInStatus&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcChimeInStatus&) { return true; }
void RtcBuildBody(const TRtcTermInfoNotify&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcTermInfoNotify&) { return true; }
