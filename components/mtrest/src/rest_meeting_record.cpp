// The meeting API's recordings and a conference's terminals.

#include "rest_meeting_parsers.h"

void OnStartRecordRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnStopRecordRsp(const TRestRouteEntry*, uint16_t) {}
void OnGetRecordStateRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnModifyRecordStateRsp(const TRestRouteEntry*, uint16_t) {}
void OnGetRecordListRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
void OnGetConfTerminalListRsp(const Json::Value&, const TRestRouteEntry*, uint16_t) {}
