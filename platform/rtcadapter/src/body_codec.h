#pragma once
// Build and parse operations of the message bodies (registration, call,
// without-call and every conference body).
//
// Build: header keys and the record under "data", written by the compact
// writer (one line, keys sorted, "\n" at the end) into `out`. Never fails.
//
// Parse: reads "data" of the received message text into the record. Returns
// false, leaving the record untouched, only for a body that cannot be read:
// text that is not JSON or is nested past the reader's limit, a root that is
// not an object, or "data" that is neither an object nor null (the caller
// drops and logs the message). A member of another JSON type (a scalar, a
// nested object, a list or an element of one) counts as absent: its field
// keeps its value, one warning line names the member, and the rest of the
// body is read. The record should be fresh (value-initialised, `TRtcXxx rec{}`), except where a
// growable list appends to what it holds.
//
// One overload pair per body record; the messages each serves are listed.

#include <string>
#include <string_view>

#include "rtcadapter/rtcbodies.h"
#include "rtcadapter/rtcwire.h"

// ---- registration -----------------------------------------------------------
// register_req (the auth flag and the digest/token blocks come from the
// extension). Parsing also fills both blocks from "auth" (registrar role).
void RtcBuildBody(const TRtcRegReqExt& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcRegReqExt& body);
// register_rsp.
void RtcBuildBody(const TRtcRegRsp& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcRegRsp& body);
// unregister_req, unregister_rsp.
void RtcBuildBody(const TRtcUnRegMsg& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcUnRegMsg& body);

// ---- call -------------------------------------------------------------------
// setup, connect (also the connect of an answer). Only "data" is read: the
// call id, users and addresses come from the header (call layer).
void RtcBuildBody(const TRtcCallParam& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcCallParam& body);
// bye. The receive path presets reason 6 and the call id before parsing.
void RtcBuildBody(const TRtcDisconnect& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcDisconnect& body);
// redirect.
void RtcBuildBody(const TRtcRedirect& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcRedirect& body);
// keepalive, keepalive_rsp, and the conference messages without a body:
// "data":null.
void RtcBuildEmptyBody(const TMsgHeader& header, std::string& out);

// ---- without call -----------------------------------------------------------
// redirect_ind.
void RtcBuildBody(const TRtcRedirectInd& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcRedirectInd& body);
// redirect_rsp, facility.
void RtcBuildBody(const TRtcRedirectResult& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcRedirectResult& body);

// ---- conference: streams and transports ---------------------------------------
// transport_req: {"fingerprint": {...}}.
void RtcBuildBody(const TRtcFingerprint& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcFingerprint& body);
// termnumber_assign.
void RtcBuildBody(const TRtcTermNumber& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTermNumber& body);
// terminallist_req, streamlist_req.
void RtcBuildBody(const TRtcListReq& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcListReq& body);
// streamlist_rsp, streamlist_notify.
void RtcBuildBody(const TRtcStreamDescList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcStreamDescList& body);
// subscribe, subscribe_change.
void RtcBuildBody(const TRtcSubscribe& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcSubscribe& body);
// subscribe_error.
void RtcBuildBody(const TRtcSubscribeError& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcSubscribeError& body);
// specChair_rsp: the terminal description's keys directly in "data".
void RtcBuildBody(const TRtcTermInfo& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTermInfo& body);
// confPassword_rsp.
void RtcBuildBody(const TRtcConfPassword& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcConfPassword& body);
// changeMeeting_cmd, changeMeeting_req.
void RtcBuildBody(const TRtcMeetingType& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcMeetingType& body);
// The label-only messages: dropTerminal, applyChair_ind, specChair_req,
// cancelMute_req, specSpeaker_req, otherReqChimeIn_ind, addTerToMix_cmd,
// removeTerFromMix_cmd, videoAlias_req: "mcu" and "mt" directly in "data".
void RtcBuildBody(const TRtcLabel& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcLabel& body);

// ---- conference: transports, SDP and stream control ----------------------------
// transport_rsp.
void RtcBuildBody(const TRtcTransportRsp& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTransportRsp& body);
// transport_destroy, restartICE_req.
void RtcBuildBody(const TRtcTransportId& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTransportId& body);
// restartICE_rsp.
void RtcBuildBody(const TRtcIceRestartRsp& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcIceRestartRsp& body);
// subscribe_stop, publish_stop (the SDP text is not sent).
void RtcBuildBody(const TRtcStreamIdList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcStreamIdList& body);
// Sent: sdp_puboffer, sdp_subanswer. Received: sdp_pubanswer, sdp_suboffer
// (the stream extras are appended to what the record holds).
void RtcBuildBody(const TRtcSdpClientParam& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcSdpClientParam& body);
// Sent: sdp_pubanswer, sdp_suboffer. Received: sdp_puboffer, sdp_subanswer.
void RtcBuildBody(const TRtcSdpServerParam& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcSdpServerParam& body);
// streamlist_cmd.
void RtcBuildBody(const TRtcStreamRequiredList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcStreamRequiredList& body);
// flowctrl_cmd.
void RtcBuildBody(const TRtcFlowCtrl& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcFlowCtrl& body);
// A single stream id ({"streamid"}); no message selects it.
void RtcBuildBody(const TRtcStreamId& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcStreamId& body);

// ---- conference: members, chair, speaker and terminal control (body_member.cpp)
// terminallist_rsp, terminallist_notify, viplist_notify.
void RtcBuildBody(const TRtcTerminalList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTerminalList& body);
// inviteTerminal_req.
void RtcBuildBody(const TRtcInviteList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcInviteList& body);
// inviteTerminal_error.
void RtcBuildBody(const TRtcInviteError& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcInviteError& body);
// applyChair_rsp, delayConfTime_rsp, applySpeaker_rsp, specSpeaker_rsp, changeMeeting_rsp.
void RtcBuildBody(const TRtcApplyResult& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcApplyResult& body);
// makeTerQuiet_cmd, makeTerMute_cmd.
void RtcBuildBody(const TRtcTerCtrl& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTerCtrl& body);
// setAudioVolume_cmd.
void RtcBuildBody(const TRtcAudioVolume& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcAudioVolume& body);
// termStatus_ind.
void RtcBuildBody(const TRtcTerStatusInd& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTerStatusInd& body);
// termStatusList_notify.
void RtcBuildBody(const TRtcTerStatusList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTerStatusList& body);
// applySpeaker_ind.
void RtcBuildBody(const TRtcSpeakerInd& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcSpeakerInd& body);
// seeBroadcast_cmd.
void RtcBuildBody(const TRtcSeeBroadcast& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcSeeBroadcast& body);
// fecc_msg.
void RtcBuildBody(const TRtcFeccMsg& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcFeccMsg& body);
// terminalInfo_cmd.
void RtcBuildBody(const TRtcTermInfoCmdList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTermInfoCmdList& body);
// terminalInfo_error.
void RtcBuildBody(const TRtcTermInfoErrorList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTermInfoErrorList& body);
// chimeInStatus_ind.
void RtcBuildBody(const TRtcChimeInStatus& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcChimeInStatus& body);
// terminals and streams in one notice; no message selects it.
void RtcBuildBody(const TRtcTermInfoNotify& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTermInfoNotify& body);

// ---- conference: information, mixing, layout and messages (body_confinfo.cpp)
// mixStreamlist_notify.
void RtcBuildBody(const TRtcMixStreamList& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcMixStreamList& body);
// simpleConfInfo_ind.
void RtcBuildBody(const TRtcSimpleConfInfo& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcSimpleConfInfo& body);
// confWillEnd_ind, delayConfTime_req, delayConfTime_ind.
void RtcBuildBody(const TRtcConfTime& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcConfTime& body);
// modifyConfInfo_req: "type" and the one key it selects.
void RtcBuildBody(const TRtcModifyConfInfo& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcModifyConfInfo& body);
// modifyConfInfo_rsp.
void RtcBuildBody(const TRtcModifyConfRsp& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcModifyConfRsp& body);
// simpleMsg_ind.
void RtcBuildBody(const TRtcSimpleMsg& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcSimpleMsg& body);
// vmpParam_notify.
void RtcBuildBody(const TRtcVmpParam& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcVmpParam& body);
// confinfo_ind.
void RtcBuildBody(const TRtcConfInfo& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcConfInfo& body);
// recordinfo_notify.
void RtcBuildBody(const TRtcRecordInfo& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcRecordInfo& body);
// confSubscribe_cmd.
void RtcBuildBody(const TRtcConfSubscribe& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcConfSubscribe& body);
// videoAlias_ind, videoAlias_rsp.
void RtcBuildBody(const TRtcVideoAlias& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcVideoAlias& body);
// vrs_msg, custom_msg.
void RtcBuildBody(const TRtcTypeValue& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcTypeValue& body);
// watermark_notify.
void RtcBuildBody(const TRtcWatermark& body, const TMsgHeader& header, std::string& out);
[[nodiscard]] bool RtcParseBody(std::string_view text, TRtcWatermark& body);

// ---- text of one simulcast rid ----------------------------------------------
// "h send ;max-br=800000" and the like.
std::string RtcRidToText(const TRtcRidItem& rid);
// Reads the text into rid; absent parts leave their fields unchanged.
void RtcRidFromText(std::string_view text, TRtcRidItem& rid);
