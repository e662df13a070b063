#pragma once
// Parsers of the platform API's meeting notification (by id) and meeting
// information answers, the largest XML answers of the meeting service.

#include <cstdint>

#include "rest_common.h"

struct wbXmlElement;

void OnGetNotifyByIdRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
void OnGetMeetingInfoRsp(const wbXmlElement* root, const TRestRouteEntry* route, uint16_t routeNum);
