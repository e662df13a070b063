#pragma once
// Module 3: the REST bridge. It carries the desktop side's meeting, room,
// template, account and directory requests (Ev_MT_BLL_ names) to the REST
// service (the same names less "BLL_") and its answers and notifications
// back, keeping each request's route so that an answer reaches the session
// that asked. A password change keeps the request's body until its answer,
// which on success stores the new password in the address-server login
// parameter; the user-information answer also goes to the IM bridge, which
// fills in its contacts' numbers. A conference creation is coupled with
// call control: refused while a call is in progress, it puts call control
// into the creating state, waits 20 seconds for the result and answers the
// asker itself when none comes.
//
// The rows are in mtservicerestroutes.cpp; the handlers of the later request
// groups (keep-alive, public groups, feedback) in mtservicerestlater.cpp, the
// creation in mtservicerestconf.cpp.

#include <cstdint>
#include <span>

#include "modules/mtservicebridge.h"
#include "mtmsg/mtmsg.h"
#include "structim.pb.h"

class CMtServiceRestHandler : public CMtServiceBridgeModule<CMtServiceRestHandler> {
 public:
  static constexpr char kClassName[] = "CMtServiceRestHandler";
  static constexpr char kSourceFile[] = "mtserviceresthandler.cpp";

  // The module owns the service instance (it runs the conference-creation
  // timer); a later call returns the existing module and ignores ins.
  static CMtServiceRestHandler* GetInstance(CAbstractIns* ins = nullptr) { return CreateInstance(ins); }

  // Every row in registration order, and the subscription in its order.
  static std::span<const TBridgeRow> Rows();
  // The rows of the later request groups (the last section of Rows()).
  static std::span<const TBridgeRow> LaterRows();
  static std::span<const char* const> Subscription();

  // Wipes the kept password-change request.
  ~CMtServiceRestHandler() override;

  // Init (the frame's): BuildMsgMap binds the rows and the creation timer,
  // then the list is subscribed.

  // Request mode with a TString body (the platform server address); without
  // one 0, nothing posted.
  uint32_t OnRestGetPlatformAccountTokenReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Keeps a copy of the TModifyPwd body in m_tModifyPwd, then forwards
  // (request mode); without one 1, nothing posted, the copy unchanged.
  uint32_t OnRestUpdatePasswordReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // On errorid 1000 stores the kept new password in emMt_Cfg_ApsLoginParam
  // (data store) and posts Ev_MT_SetApsLoginParamCfg_Cmd, then forwards the
  // answer (reply mode); wipes the kept copy.
  uint32_t OnRestUpdatePasswordRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Forwards (reply mode), then hands the message to the IM bridge's
  // SetUserInfo.
  uint32_t OnRestQueryUserInfoRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The whole user list of the user domain: the request stops the login
  // module's address-server keep-alive (whether or not its post succeeds),
  // the final page starts it again before it is passed on; the pages in
  // between leave it stopped.
  uint32_t OnRestGetAllUserDomainUserReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRestGetAllUserDomainUserFinRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // One handler for a public-group query's pages and its final page (and
  // one for its users'): a page keeps the page's name, any other name leaves
  // as the final page. 0 only without a message.
  uint32_t OnRestGetPublicGroupRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRestGetPublicGroupUserRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // A terminal feedback (TMTFeedbackParam). With upload_log the REST service
  // first uploads the file file_path names (Ev_MT_RestUploadFile_Req), but
  // only a file that resolves inside the terminal's log directory, and the
  // upload names it by the resolved path that was checked; any other path,
  // and a request without the record, goes on as a plain feedback
  // (Ev_MT_CreateTerminalFeedback_Req) with the body unchanged. Request mode.
  uint32_t OnCreateTerminalFeedbackReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The feedback's result (reply mode; it comes without a route, so it
  // reaches the subscribers of its name), then a body-less
  // Ev_MT_CreateTerminalFeedback_Req, which ends the REST service's pending
  // feedback.
  uint32_t OnCreateTerminalFeedbackRsq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- conference creation (mtservicerestconf.cpp)
  // The wait for the REST service's creation result: one shot.
  static constexpr uint32_t kTimerCreateConf = 29507;
  static constexpr uint32_t kCreateConfWaitMs = 20000;
  // errorid of the answer the module gives itself when no usable result
  // came (the wait ran out, or the result could not be read).
  static constexpr uint32_t kRestErrorIdCreateTimeout = 1004;

  // The rows (the frame's BuildMsgMap), then timer 29507.
  void BuildMsgMap();
  // Refused (0, nothing posted or kept) unless call control is idle.
  // Otherwise forwards in request mode, keeps the route for the answer,
  // starts timer 29507 and, with a TMTInstantConference body, decides
  // m_bCreatConfIncludeSelf, writes the call record and sets call control
  // creating. 1.
  uint32_t OnRestCreateConferenceReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The same for the personal meeting room, without reading the body. 0 / 1.
  uint32_t OnCreatePersonalMeetingRoomConfReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Stops timer 29507. A success that includes this terminal hands the
  // conference id to call control; any other result ends the creation (or
  // is dropped when call control is already idle). Passed on in reply mode.
  // A result that cannot be read ends a pending creation like the time-out.
  // 1.
  uint32_t OnRestCreateConferenceRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The same for the personal meeting room (every success hands the id on). 1.
  uint32_t OnCreatePersonalMeetingRoomConfRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Timer 29507: when call control is still creating, sets it idle and
  // answers the requester with errorid 1004
  // (Ev_MT_BLL_RestCreateConference_Rsp); in any other state the wait is
  // over without an answer. 1.
  int OnCreateConfOverTime(CMessage* msg);
  // Call control cancelled the creation (a hang-up while creating): the wait
  // ends, timer 29507 stopped and the kept route dropped, so no late answer
  // reaches the asker and no later call is touched.
  void EndCreationWait();

  // The create-conference request waiting for its result (its session and
  // route), the kept password-change request, and whether the conference
  // being created includes this terminal.
  CMtMsg m_cCreateConfMsg;
  mt::TModifyPwd m_tModifyPwd;
  uint32_t m_bCreatConfIncludeSelf = 0;
  // The asker of a creation waits for its answer: from the request until the
  // result, the time-out or the cancel.
  bool m_bCreationAsked = false;

 private:
  friend class CMtServiceModule<CMtServiceRestHandler>;
  explicit CMtServiceRestHandler(CAbstractIns* ins) : CMtServiceBridgeModule(ins) {}

  // A creation result (both answers): timer stopped; a success for call
  // control (forCallControl) hands the conference id on, any other result
  // ends the creation (dropped when call control is already idle); passed on
  // in reply mode. An unreadable result ends a pending creation.
  uint32_t HandleCreationResult(CMtMsg* msg, const char* method, bool forCallControl);

  // Overwrites the kept password-change request's texts, then clears it.
  void WipeModifyPwd();
  // A shared page handler: msg by the row of `page` when it is named so,
  // else by the row of `final`. 0 only without a message.
  uint32_t ForwardPageOrFinal(CMtMsg* msg, const char* page, const char* final);
  // The shared first steps of both creation requests: refused (false) unless
  // call control is idle; else forwarded by the row, route kept, timer on.
  bool StartCreation(CMtMsg& msg, const char* method);
  // Sets call control idle and answers the kept route with errorid 1004
  // under `name`; nothing but a log line when call control is idle.
  void AnswerCreationTimeout(const char* name, const char* method);
  // A result whose bodies cannot be read: a pending creation (call control
  // creating) ends as on the time-out, answered under `name`; otherwise
  // dropped. Logged either way.
  void EndUnreadableResult(const CMtMsg& msg, const char* name, const char* method, const char* what);
  // The kept new password into emMt_Cfg_ApsLoginParam (data store), then
  // Ev_MT_SetApsLoginParamCfg_Cmd; nothing when no new password is kept or
  // the stored parameter cannot be read.
  void StoreNewPassword();

  static const TBridgeRow kRows[];
  static const char* const kSubscription[];
};
