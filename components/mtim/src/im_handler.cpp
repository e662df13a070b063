// CMtImAbstractHandler: the answer forms, the handle check, the shared
// tables' lookups, the subscription and the block watch.

#include "im_handler.h"

#include <cstring>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "xmpp/libjingleex.h"

namespace {

constexpr size_t kHandlerSubscribeMax = 4096;  // bytes of one encoded TSubsMsgID

// The result points into path itself, so it lives no longer than the argument. "src/im/a.cpp"
// gives "a.cpp"; a path without a slash comes back whole.
const char* HandlerBaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

}  // namespace

uint32_t CMtImAbstractHandler::m_adwXmppHandles[1] = {0};

// The handle table is static, so building one more handler while a login is held would drop that
// login's handle for the other handlers too. Handlers are therefore built before the first login.
CMtImAbstractHandler::CMtImAbstractHandler(CInstance* owner) : CAbstractMsgHandler(owner) {
  mtBlockGuardInit(&m_cRegBlock);
  m_adwXmppHandles[0] = 0;
  ImQueryUserList() = TImQueryUserList{};
}

CMtImAbstractHandler::~CMtImAbstractHandler() = default;

bool CMtImAbstractHandler::IsValidHandle(uint32_t handle, uint32_t* index) {
  if (handle == 0 || handle != m_adwXmppHandles[0]) return false;
  if (index != nullptr) *index = 0;
  return true;
}

uint32_t CMtImAbstractHandler::RequestHandle(const CMtMsg& msg) {
  const auto* handle = msg.GetBody<mt::TU32>(0);
  return handle != nullptr ? handle->value() : 0;
}

// The request itself becomes the answer, which keeps its route. The code goes in front, so a
// request [handle] leaves as [result, handle], and body indexes read before the call no longer
// fit.
void CMtImAbstractHandler::ReplyResult(std::string_view answer, uint32_t result, CMtMsg& msg) {
  mt::TU32 code;
  code.set_value(result);
  if (!msg.InsertBody(code, 0)) msg.AddBody(code);
  msg.SetMsgId(answer);
  (void)ImPostToDispatch(msg);
}

void CMtImAbstractHandler::PostResult(std::string_view name, uint32_t result, uint32_t value) {
  CMtMsg msg;
  msg.SetMsgId(name);
  mt::TU32 a;
  a.set_value(result);
  mt::TU32 b;
  b.set_value(value);
  msg.AddBody(a);
  msg.AddBody(b);
  (void)ImPostToDispatch(msg);
}

// *index is written only on success; while a handle is held the caller's value stays as it was.
bool CMtImAbstractHandler::GetFreeHandleIndex(uint32_t* index) {
  if (m_adwXmppHandles[0] != 0) return false;
  if (index != nullptr) *index = 0;
  return true;
}

// The place is found but not taken: until the caller sets its used flag, a second call returns the
// same index.
int CMtImAbstractHandler::GetFreeDelayChatRoom() {
  const mt::TDelayChatRoomInfo* rooms = ImDelayChatRooms();
  for (uint32_t i = 0; i < kImDelayRooms; ++i) {
    if (!rooms[i].used()) return static_cast<int>(i);
  }
  return -1;
}

int CMtImAbstractHandler::FindDelayChatRoom(uint32_t app, uint32_t room) {
  const mt::TDelayChatRoomInfo* rooms = ImDelayChatRooms();
  for (uint32_t i = 0; i < kImDelayRooms; ++i) {
    if (rooms[i].used() && rooms[i].app() == app && rooms[i].room() == room) return static_cast<int>(i);
  }
  return -1;
}

void CMtImAbstractHandler::SubscribeNames(const char* cls, const std::string_view* names, size_t count) {
  mt::TSubsMsgID subs;
  for (size_t i = 0; i < count; ++i) subs.add_msgid(std::string(names[i]));
  // Too long a list is refused whole, so the handler then has no subscription rather than a part
  // of one.
  if (subs.ByteSizeLong() > kHandlerSubscribeMax) {
    mtLogError(kImModule, "[%s::SubscribeMsg] buffer size too small!\n", cls);
    return;
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  msg.AddBody(subs);
  (void)ImPostToDispatch(msg);
}

CImBlockScope::CImBlockScope(CMtImAbstractHandler* handler, const char* file, int line, const char* call)
    : handler_(handler) {
  // Waiting while a logout runs; back to running once it has ended.
  wait_.emplace([] { return LibJingleEx::GetJingleIfState() != STATE_LOGOUTING; });
  if (handler_ == nullptr) return;
  // A registration that cannot be made is skipped; the call goes ahead.
  if (mtBlockGuardReg(&handler_->m_cRegBlock, "%s:%d--->%s", HandlerBaseName(file != nullptr ? file : ""), line,
                      call != nullptr ? call : "") != 1) {
    // Forgetting the handler keeps the destructor from removing a registration that this scope
    // never made. The wait scope above is set up in either case, even for a null handler.
    handler_ = nullptr;
  }
}

CImBlockScope::~CImBlockScope() {
  if (wait_) wait_->Wake();
  if (handler_ != nullptr) (void)mtBlockGuardUnReg(&handler_->m_cRegBlock);
}
