// Conference bodies of conference information and timing, setting changes,
// recording, mixing, picture composition, short messages, subscriptions,
// video aliases, the watermark and the free type and value texts.

#include "body_codec.h"
#include "body_json.h"

void RtcBuildBody(const TRtcMixStreamList&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcMixStreamList&) { return true; }
void RtcBuildBody(const TRtcSimpleConfInfo&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcSimpleConfInfo&) { return true; }
void RtcBuildBody(const TRtcConfTime&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcConfTime&) { return true; }
void RtcBuildBody(const TRtcModifyConfInfo&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcModifyConfInfo&) { return true; }
void RtcBuildBody(const TRtcModifyConfRsp&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcModifyConfRsp&) { return true; }
void RtcBuildBody(const TRtcSimpleMsg&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcSimpleMsg&) { return true; }
void RtcBuildBody(const TRtcVmpParam&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcVmpParam&) { return true; }
void RtcBuildBody(const TRtcConfInfo&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcConfInfo&) { return true; }
void RtcBuildBody(const TRtcRecordInfo&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcRecordInfo&) { return true; }
void RtcBuildBody(const TRtcConfSubscribe&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcConfSubscribe&) { return true; }
void RtcBuildBody(const TRtcVideoAlias&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcVideoAlias&) { return true; }
void RtcBuildBody(const TRtcTypeValue&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcTypeValue&) { return true; }
void RtcBuildBody(const TRtcWatermark&, const TMsgHeader& header, std::string& out) { RtcBuildEmptyBody(header, out); }
bool RtcParseBody(std::string_view, TRtcWatermark&) { return true; }
