// What every body callback of the older XML family shares: the error
// answers, the expiry notices, meeting lists and notifications.

#include "rest_xmlapi.h"

void NotifyError(const char*, const TWbXmlError*, int) {}
void NOTIFY_ERROR_EX(int, const char*, int) {}
void NOTIFY_ERROR_EY(int, const char*, int, const char*) {}
void NOTIFY_ERROR_EX1(int, const char*, int, uint32_t) {}
void PostShortMeetingList(const t_wbParse_m_meeting_list*, const char*) {}
void PostNotifyContent(const t_wbParse_m_notify*, const char*) {}
