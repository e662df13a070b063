#pragma once
// The organization download task "MicroblogDataProc": the two largest
// organization answers (all departments with all users, all users of all
// user domains) are queued by the network thread and parsed on this task,
// which posts the users in pages of 100 along the request's route.

#include <cstdint>

#include "rest_common.h"

// Queuing callbacks of ApiCallBack_ (body, length, saved route, count).
void OnRestGetDepartmentAllUserRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route,
                                   uint16_t routeNum);
void OnRestGetAllUserDomainUserRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route,
                                   uint16_t routeNum);

// Starts the task (the REST handler manager's Init) and ends it, freeing
// what is still queued (its Exit); both may be called again after the other.
void RestOrgTaskStart();
void RestOrgTaskStop();
