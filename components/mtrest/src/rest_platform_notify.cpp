// Parsers of the meeting notification and meeting information answers (rest_platform_notify.h).

#include "rest_platform_notify.h"

void OnGetNotifyByIdRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnGetMeetingInfoRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
