#pragma once
// CMtImMsgHandlerMgr: owns the seven handlers of the IM service and offers
// each bus message and each platform event to them in a fixed order. Built
// by the instance's start on the im task, deleted at its stop.

#include <cstdint>

#include "im_chat_handler.h"
#include "im_group_handler.h"
#include "im_roster_handler.h"
#include "im_selfdef_handler.h"
#include "im_state_handler.h"
#include "mtabstractinstance/mtabstractinstance.h"

class CMtImMsgLoginHandler;
class CMtImMsgFileShareHandler;

class CMtImMsgHandlerMgr : public CAbstractMsgHandler {
 public:
  // Builds the member handlers (own details, roster, state, chat, group),
  // then the login and file-share handlers with owner as theirs.
  explicit CMtImMsgHandlerMgr(CInstance* owner);
  // Deletes the login handler, the file-share handler, then the members
  // (group, chat, state, roster, own details).
  ~CMtImMsgHandlerMgr() override;

  // The first handler (in dispatch order) that takes the message ends the
  // search: 1; 0 when none takes it.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Offers a platform event (a timer, a dump) in dispatch order until one
  // takes it; always 1.
  int HandleMsg(CMessage* msg) override;
  // SubscribeMsg of every handler, in dispatch order.
  void SubscribeAll();

  static constexpr int kHandlers = 7;
  // Dispatch order: chat, group, login, own details, roster, state, file share.
  CMtImAbstractHandler* Handler(int place) const { return place >= 0 && place < kHandlers ? m_apcTable[place] : nullptr; }
  CMtImMsgLoginHandler* Login() const { return m_pcLogin; }

 private:
  // The history dump of the shell, on the im task: the owner's 'c' dump.
  void DumpHistory(const TMtDumpReq& req);
  static const TMtDumpRoute<CMtImMsgHandlerMgr> kDumps[];

  CMtImMsgSelfDefHandler m_cSelfDef;
  CMtImMsgRosterHandler m_cRoster;
  CMtImMsgStateHandler m_cState;
  CMtImMsgChatHandler m_cChat;
  CMtImMsgGroupHandler m_cGroup;
  CMtImMsgLoginHandler* m_pcLogin = nullptr;
  CMtImMsgFileShareHandler* m_pcFileShare = nullptr;
  CMtImAbstractHandler* m_apcTable[kHandlers] = {};
};

// The manager and the two heap handlers while the instance runs (null
// otherwise); read and written on the im task only.
extern CMtImMsgHandlerMgr* g_pcImMsgHandlerMgr;
extern CMtImMsgLoginHandler* g_pcImLoginHandler;
extern CMtImMsgFileShareHandler* g_pcImFileShareHandler;
