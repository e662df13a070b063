#pragma once
// The conference list of an RTC terminal: the terminal service asks its
// protocol side for the list of a type (Ev_Mtpa_GetConfList_Req); for an RTC
// platform the ongoing conferences (the hold list, type 0) are the meeting
// API's list, which the REST service fetches. Each page of the REST
// service's answer becomes one Ev_Mtpa_ConfList_Rsp with response code 1
// (more follow), its final answer one with code 0 and no entry; a failed
// fetch one with code 2 and no entry. Any other type is answered at once
// with code 2. Every answer goes back along the request's route to the
// terminal service, which hands it to the session that asked. Nothing is
// kept between the messages: the route itself carries the way back.

#include <cstdint>

#include "mtabstractinstance/mtabstractinstance.h"

namespace mt {
class TRpMtConfNameInfo;
class TMTInstantConferenceList;
}  // namespace mt

// Response codes of a conference-list answer.
inline constexpr uint32_t kRtcConfListDone = 0;    // this answer ends the list
inline constexpr uint32_t kRtcConfListMore = 1;    // more answers follow
inline constexpr uint32_t kRtcConfListFailed = 2;  // no list: the type is not served or the fetch failed
// How many conferences the list asks the platform for.
inline constexpr uint32_t kRtcConfListAsk = 64;

class CMtRtcConfList : public CAbstractMsgHandler {
 public:
  explicit CMtRtcConfList(CInstance* owner);
  ~CMtRtcConfList() override;

  // Binds the request (subscribed) and the REST service's two answers
  // (routed back to this service, not subscribed).
  void BuildMsgMap();

  // The entries of one page of the platform's list.
  static void ToConfNames(const mt::TMTInstantConferenceList& list, mt::TRpMtConfNameInfo& out);

 private:
  static const TMtMsgRoute<CMtRtcConfList> kBusRoutes[];
  static const TMtMsgRoute<CMtRtcConfList> kReplyRoutes[];

  uint32_t OnGetConfList_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRestConfList_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRestConfList_Fin_Rsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
};
