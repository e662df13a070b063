#pragma once
// Parsers of the platform API's monitor, notification, meeting and room
// answers. Four of them read the body through the web-API client's typed
// records (webapi/wbparse.h); three only confirm success.

#include <cstdint>

#include "rest_common.h"

struct wbXmlElement;

void OnGetAllMonitorsRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnAppGetAllNotifyRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route, uint16_t routeNum);
void OnAppClearNotifyRsp(const TRestRouteEntry* route, uint16_t routeNum);
void OnAppClearAllMeetingNotifyRsp(const TRestRouteEntry* route, uint16_t routeNum);
void OnMeetingUnlockRsp(const TRestRouteEntry* route, uint16_t routeNum);
void OnMeetingRegularFeedRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnAddMeetingRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnModifyMeetingRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnQueryFreeRoomsRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route, uint16_t routeNum);
void OnQueryMeetingRegionsRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route, uint16_t routeNum);
void OnLockMeetingRoomsRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route, uint16_t routeNum);
void OnStartMeetingNowRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
