#pragma once
// The REST handler manager and the request handlers of the conference,
// meeting and other requests (the login handler is in rest_login.h). Each
// handler takes the rows of the request table it owns; the manager hands a
// bus message or platform event to each handler in turn.

#include <cstdint>
#include <memory>

#include "mtabstractinstance/mtabstractinstance.h"
#include "rest_login.h"
#include "rest_requests.h"

// A handler serving the request-table rows of one owner through the generic start.
class CMtRestTableHandler : public CAbstractMsgHandler {
 public:
  CMtRestTableHandler(CInstance* owner, ERestRequestOwner rows);
  // Binds and subscribes the owner's rows (plus the handler's own names).
  virtual bool Init();
  void Exit();
  uint32_t OnTableRequest(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

 private:
  ERestRequestOwner m_emRows;
};

class CMtRestMsgConferenceHandler : public CMtRestTableHandler {
 public:
  explicit CMtRestMsgConferenceHandler(CInstance* owner) : CMtRestTableHandler(owner, ERestRequestOwner::kConference) {}
};

class CMtRestMsgMeetingHandler : public CMtRestTableHandler {
 public:
  explicit CMtRestMsgMeetingHandler(CInstance* owner) : CMtRestTableHandler(owner, ERestRequestOwner::kMeeting) {}
};

class CMtRestMsgOtherHandler : public CMtRestTableHandler {
 public:
  explicit CMtRestMsgOtherHandler(CInstance* owner) : CMtRestTableHandler(owner, ERestRequestOwner::kOther) {}
  bool Init() override;
  // Ev_MT_RestSetPortraitPath_Cmd (TString): the directory of downloaded portraits.
  uint32_t OnSetPortraitPath(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
};

class CMtRestMsgHandlerMgr {
 public:
  explicit CMtRestMsgHandlerMgr(CInstance* owner);
  ~CMtRestMsgHandlerMgr();
  // Creates the REST lock (once) and binds and subscribes every handler. False when a subscription failed.
  bool Init();
  void Exit();
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t HandleEvent(CMessage* msg);

  CMtRestMsgLoginHandler& Login() { return *m_pcLogin; }

 private:
  std::unique_ptr<CMtRestMsgLoginHandler> m_pcLogin;
  std::unique_ptr<CMtRestMsgConferenceHandler> m_pcConference;
  std::unique_ptr<CMtRestMsgMeetingHandler> m_pcMeeting;
  std::unique_ptr<CMtRestMsgOtherHandler> m_pcOther;
};
