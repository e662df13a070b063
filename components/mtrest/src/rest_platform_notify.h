#pragma once
// Parsers of the platform API's meeting notification (by id) and meeting
// information answers, the largest XML answers of the meeting service.

#include <cstdint>

#include "rest_common.h"

struct wbXmlElement;

// The notification's common part and the content record of its type code
// (102 to 120); a code outside them is answered with the 10000 error alone.
void OnGetNotifyByIdRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
// The meeting, then its participants in pages of 10 (the last one posted
// even when empty), then the participants' closing answer.
void OnGetMeetingInfoRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
