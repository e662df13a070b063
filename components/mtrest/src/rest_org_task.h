#pragma once
// The organization download task "MicroblogDataProc": the two largest
// organization answers (all departments with all users, all users of all
// user domains) are queued by the network thread and parsed on this task,
// which posts the users in pages of 100 along the request's route.
//
// The queuing callbacks only copy the body and the encoded reply message
// (route restored, request name) into the pending list; the task takes the
// entries in arrival order, so the pages of one list reach the bus in order
// and the lists one after the other. The list holds every answer that
// arrives while the task runs; one that arrives while it does not is
// answered at once with errorid 10000 and the list's "_Fin_Rsp". After
// every message of the department list the task pauses 1 ms.

#include <cstddef>
#include <cstdint>
#include <string>

#include "rest_common.h"

// Users in one page of either list.
inline constexpr int kRestOrgTaskPageUsers = 100;

// One queued answer, made by a queuing callback and freed by the task.
struct TPendingRsp {
  char* pchData = nullptr;   // the body followed by a terminating zero (new[])
  uint64_t qwDataLen = 0;    // body length without the zero
  std::string strReplyMsg;   // the reply CMtMsg encoded: route restored, request name
};

// Queuing callbacks of ApiCallBack_ (body, length, saved route, count).
void OnRestGetDepartmentAllUserRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route,
                                   uint16_t routeNum);
void OnRestGetAllUserDomainUserRsp(const char* body, uint32_t bodyLen, const TRestRouteEntry* route,
                                   uint16_t routeNum);

// Starts the task (the REST handler manager's Init) and ends it (its Exit):
// the list cut off and each answer still queued are answered with errorid
// 10000 and their "_Fin_Rsp", then freed; both may be called again after
// the other. A program that ends without the stop lets the task go.
void RestOrgTaskStart();
void RestOrgTaskStop();

// The task's body: walks the pending list until RestOrgTaskStop.
void MicroblogDataProcThread();

// The parsers the task runs on one entry (task thread; tests may call them
// directly). Every answer is the entry's reply message decoded, renamed and
// given its bodies.
void ParseAllUserDomainUser(const TPendingRsp& entry);
void ParseDepartmentAllUser(const char* data, uint64_t dataLen, const std::string& replyMsg);

// Tests: returns true once the pending list is empty and no entry is being
// parsed (at once when the task does not run); false after 30 s without.
bool RestOrgTaskWaitIdleForTest();

// Tests under the virtual clock: the pauses begun so far, and whether the
// task is in one now (the clock must move for it to go on).
struct TRestOrgTaskPauses {
  uint64_t begun = 0;
  bool pausing = false;
};
TRestOrgTaskPauses RestOrgTaskPausesForTest();
