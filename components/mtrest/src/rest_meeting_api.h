#pragma once
// The meeting API's answer side: the join-conference list that the
// conference-list answer fills, and what the REST request side needs of it.
//
// ApiCallBack_Meeting itself is declared in rest_common.h.

#include <cstddef>
#include <vector>

namespace mt {
class TMtJoinConfParamList;
}

// Empties the join-conference list. The conference-list request handler
// calls it right after it has started its request (REST task); the answer
// fills the list on the network thread. Both sides hold the list's own lock.
void RestClearJoinConfList();

// Number of entries of the join-conference list.
size_t RestJoinConfListSize();
// A copy of the join-conference list (tests, debug commands).
void RestCopyJoinConfList(mt::TMtJoinConfParamList& out);

// The request events of the meeting callback's dispatch table, in its order.
std::vector<const char*> RestMeetingAnswerEvents();
