#pragma once
// Base of the IM service's handlers: the name and timer maps of
// CAbstractMsgHandler, a block-watch slot around every call into the XMPP
// client, the answer forms, and the state all handlers share (the client
// handle of the current login). Handlers run on the im task only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtblock/mtblock.h"
#include "zur/step.h"

namespace google::protobuf {
class Message;
}

class CMtImAbstractHandler : public CAbstractMsgHandler {
 public:
  // Sets the shared handle to 0 and empties the pending account lookups.
  explicit CMtImAbstractHandler(CInstance* owner = nullptr);
  ~CMtImAbstractHandler() override;

  // Collects the handler's names into one Ev_MT_Subscribe_Cmd (at most 4096
  // bytes encoded, else "[<class>::SubscribeMsg] buffer size too small!").
  virtual void SubscribeMsg() {}

  // The shared client-handle table; only entry 0 is used.
  static uint32_t m_adwXmppHandles[1];

  // Body 0 of a request is a TU32 handle: true when it is not 0 and equals
  // the current login's handle (and then *index = 0 when given).
  static bool IsValidHandle(uint32_t handle, uint32_t* index = nullptr);
  // Reads body 0 of msg as the handle (0 when missing or not a TU32).
  static uint32_t RequestHandle(const CMtMsg& msg);
  // Error answer: TU32 result inserted as body 0, renamed, posted back along
  // the request's route.
  static void ReplyResult(std::string_view answer, uint32_t result, CMtMsg& msg);
  static void ReplyOk(std::string_view answer, CMtMsg& msg) { ReplyResult(answer, 0, msg); }
  // A new message of that name with [TU32 result, TU32 value]; no route.
  static void PostResult(std::string_view name, uint32_t result, uint32_t value);
  static bool GetFreeHandleIndex(uint32_t* index);
  // Delayed-room places: the first free one, or the first used one of
  // (app, room); -1 when none.
  static int GetFreeDelayChatRoom();
  static int FindDelayChatRoom(uint32_t app, uint32_t room);

 protected:
  // Subscribes names (in the given order) as "<cls>" for the log line.
  void SubscribeNames(const char* cls, const std::string_view* names, size_t count);
  friend class CImBlockScope;
  TMtBlockGuard m_cRegBlock;  // the registration in force (-1 none) and the failed latch
};

// Block watch around one call into the XMPP client, for the scope's life:
//   { CImBlockScope watch(this, __FILE__, __LINE__, "LibJingleEx::Login()"); res = LibJingleEx::Login(...); }
// registers "<file>:<line>--->LibJingleEx::Login()" (skipped when it cannot
// be made) and removes it at the scope's end. While the call waits for the
// client (the logout's bounded wait for the session's end), the im task
// counts as waiting for the client's application, so that a stepping test
// lets that application run.
class CImBlockScope {
 public:
  CImBlockScope(CMtImAbstractHandler* handler, const char* file, int line, const char* call);
  ~CImBlockScope();
  CImBlockScope(const CImBlockScope&) = delete;
  CImBlockScope& operator=(const CImBlockScope&) = delete;

 private:
  CMtImAbstractHandler* handler_;
  std::optional<ZurStepWaitScope> wait_;
};
