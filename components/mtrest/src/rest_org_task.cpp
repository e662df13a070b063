// The organization download task (rest_org_task.h).

#include "rest_org_task.h"

void OnRestGetDepartmentAllUserRsp(const char*, uint32_t, const TRestRouteEntry*, uint16_t) {}
void OnRestGetAllUserDomainUserRsp(const char*, uint32_t, const TRestRouteEntry*, uint16_t) {}
void RestOrgTaskStart() {}
void RestOrgTaskStop() {}
