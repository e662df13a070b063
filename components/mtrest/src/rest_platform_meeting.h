#pragma once
// Parsers of the platform API's monitor, notification, meeting and room
// answers. Four of them read the body through the web-API client's typed
// records (webapi/wbparse.h); three only confirm success.

#include <cstdint>

#include "rest_common.h"

struct wbXmlElement;
namespace mt {
enum EmRestNotifyType : int;
}

// The two reading rules of these answers besides rest_xml_read.h's:
//   RestXmlU  U  the child's text as an unsigned decimal number (leading
//                blanks, digits up to the first other character) cut to 32
//                bits, 0 when it is no number; false (out untouched) when the
//                child is absent or has no text
//   RestXmlA  A  a text as a signed decimal number (blanks and a sign, digits
//                up to the first other character; 0 without a digit) in 32 bits
bool RestXmlU(const wbXmlElement* element, const char* name, uint32_t& out);
uint32_t RestXmlA(const char* text);
// The notification type of a "messageType" text (exact); emUnknownType for
// any text not in the table.
mt::EmRestNotifyType RestMtgNotifyType(const char* text);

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
