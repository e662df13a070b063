#pragma once
// The conference adapter: call, link, conference, participant and media events,
// and the conference requests.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/confctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CConfCtrl : public CMtApiMsgHandler {
 public:
  CConfCtrl();
  ~CConfCtrl() override;

#include "mtc/ctrl/gen/confctrl.inc"

 public:
  // ---- requests
  // The members of the table's "own" rows (src/confctrl_requests.cpp); the
  // two records are defined in mtc/ctrl/confctrl_lists.h.
  struct TH264ResList;       // 32 resolution slots and the number in use
  struct TConfNameInfoList;  // 500 conference entries and their number
  // Passes the slots and the number in use (null: no slots, none).
  uint32_t AdjustH264Res(const TH264ResList* ptResList);
  // Copies up to dwWanted entries (0: all) of list dwListType from dwStart
  // into the record; its number is the count the API leaves, after a failed
  // call too (then dwWanted).
  uint32_t GetConfList(uint32_t dwStart, TConfNameInfoList* ptList, uint32_t dwWanted, uint32_t dwListType);
  // The shared-content send and receive statuses the API keeps; the empty
  // record when the query failed.
  TMtAssVidStatusList_Api GetAssSndStreamStatus();
  TMtAssVidStatusList_Api GetAssRcvStreamStatus();
  // ---- end of requests

 private:
  // The shared bodies of the hand-written handlers (src/confctrl_events.cpp).
  uint32_t PostEntityList(const MtApiEvent& ev);
  uint32_t PostEntityRecord(const MtApiEvent& ev);
  uint32_t PostPrgsPage(const MtApiEvent& ev, const char* listKey, size_t listSize);

  // The call's states (its ends 2027-2029, calling, incoming and started
  // 2030-2033), in the order the package tells them:
  // "com.quorvan.mtc.ConfCallSerialQueue".
  std::shared_ptr<mtc::platform::DispatchQueue> m_callSerialQueue;
};
