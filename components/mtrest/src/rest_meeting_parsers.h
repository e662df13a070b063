#pragma once
// The answer parsers of the meeting API, called by ApiCallBack_Meeting after
// an answer passed its checks (HTTP 200, JSON, "success" true). Each parser
// posts its answers along the saved route itself and never frees the route.
// A value of the wrong kind never leaves a parser: where the answer cannot
// be read it answers with errorid 10000, and a list always ends with its
// "_Fin_Rsp".

#include <cstdint>

#include "rest_common.h"

namespace Json {
class Value;
}

// The three forms of a parser: it reads the answer document; it needs the
// route alone; it answers with the id the request was sent with.
using TRestMeetingDocParser = void(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum);
using TRestMeetingRouteParser = void(const TRestRouteEntry* route, uint16_t routeNum);
using TRestMeetingTextParser = void(const TRestRouteEntry* route, uint16_t routeNum, const char* templateId);
// The API-version parser reads the document and the saved API name.
using TRestMeetingDocTextParser = void(const Json::Value& root, const TRestRouteEntry* route, uint16_t routeNum,
                                       const char* savedText);

// Personal and common templates.
TRestMeetingDocParser OnCreatePersonalTemplateRsp;
TRestMeetingDocParser OnModifyPersonalTemplateRsp;
TRestMeetingTextParser OnDeletePersonalTemplateRsp;
TRestMeetingDocParser OnGetPersonalTemplatesListRsp;
TRestMeetingDocParser OnGetPerTemplateByIDRsp;
TRestMeetingDocParser OnGetCommonTemplateListRsp;
TRestMeetingDocParser OnCreateCommonTemplateRsp;
TRestMeetingDocParser OnGetCommonTemplateByIDRsp;
TRestMeetingDocParser OnModifyCommonTemplateRsp;
TRestMeetingTextParser OnDeleteCommonTemplateRsp;

// Conferences.
TRestMeetingDocParser OnGetBookConferenceListRsp;
TRestMeetingDocParser OnGetBookConferenceInfoByIDRsp;
TRestMeetingDocParser OnGetConferenceInfoByIDRsp;
TRestMeetingDocParser OnCreateConferenceRsp;
TRestMeetingRouteParser OnStopConferenceRsp;
TRestMeetingDocParser OnCreateBookConferenceRsp;
TRestMeetingDocParser OnUpdateBookConferenceRsp;
TRestMeetingRouteParser OnDeleteBookConferenceRsp;
TRestMeetingDocParser OnGetConfNameVerifyRsp;
TRestMeetingDocParser OnGetShareConfLinkRsp;
// Also fills the join-conference list and stores it in the data store.
TRestMeetingDocParser OnGetConferenceListRsp;

// Personal meeting room and meetings list.
TRestMeetingDocParser OnCreatePersonalMeetingRoomRsp;
TRestMeetingDocParser OnModifyPersonalMeetingRoomRsp;
TRestMeetingDocParser OnGetPersonalMeetingRoomRsp;
TRestMeetingDocParser OnCreatePersonalMeetingRoomConfRsp;
TRestMeetingDocParser OnGetMeetingsListRsp;

// Instant conferences, a personal template's parts, the system login and
// the API version (rest_meeting_instant.cpp).
TRestMeetingDocParser OnGetInstantConfInfoByIDRsp;
TRestMeetingDocParser OnGetSimplePerTemplateByIDRsp;
TRestMeetingDocParser OnGetInviteMembersOfPerTemplateRsp;
TRestMeetingDocParser OnGetMixInfoOfPerTemplateRsp;
TRestMeetingDocParser OnGetVMPInfoOfPerTemplateRsp;
TRestMeetingDocParser OnGetPollInfoOfPerTemplateRsp;
TRestMeetingDocParser OnGetVIPInfoOfPerTemplateRsp;
TRestMeetingDocParser OnPlatformAPILoginSysRsp;
TRestMeetingDocTextParser OnGetAPIVersionInfoRsp;

// Recordings and a conference's terminals (rest_meeting_record.cpp).
TRestMeetingDocParser OnStartRecordRsp;
TRestMeetingRouteParser OnStopRecordRsp;
TRestMeetingDocParser OnGetRecordStateRsp;
TRestMeetingRouteParser OnModifyRecordStateRsp;
TRestMeetingDocParser OnGetRecordListRsp;
TRestMeetingDocParser OnGetConfTerminalListRsp;
