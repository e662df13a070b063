#pragma once
// Build and parse operations of the message bodies (registration, call,
// without-call and the conference bodies of streams, transports, SDP and
// stream control).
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

// ---- text of one simulcast rid ----------------------------------------------
// "h send ;max-br=800000" and the like.
std::string RtcRidToText(const TRtcRidItem& rid);
// Reads the text into rid; absent parts leave their fields unchanged.
void RtcRidFromText(std::string_view text, TRtcRidItem& rid);
