// Parsers of the platform API's monitor, notification, meeting and room answers (rest_platform_meeting.h).

#include "rest_platform_meeting.h"

void OnGetAllMonitorsRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnAppGetAllNotifyRsp(const char*, uint32_t, const TRestRouteEntry*, uint16_t) {}
void OnAppClearNotifyRsp(const TRestRouteEntry*, uint16_t) {}
void OnAppClearAllMeetingNotifyRsp(const TRestRouteEntry*, uint16_t) {}
void OnMeetingUnlockRsp(const TRestRouteEntry*, uint16_t) {}
void OnMeetingRegularFeedRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnAddMeetingRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnModifyMeetingRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
void OnQueryFreeRoomsRsp(const char*, uint32_t, const TRestRouteEntry*, uint16_t) {}
void OnQueryMeetingRegionsRsp(const char*, uint32_t, const TRestRouteEntry*, uint16_t) {}
void OnLockMeetingRoomsRsp(const char*, uint32_t, const TRestRouteEntry*, uint16_t) {}
void OnStartMeetingNowRsp(const wbXmlElement*, const TRestRouteEntry*, uint16_t) {}
