// Requests the access gateway answers itself: the terminal information, true
// random bytes, the list of connected clients, the conference terminal-list
// interest of the sessions, the call state, the PC dual stream and play
// stream commands, and the data-conference dynamic password.

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "access_handler.h"
#include "access_log.h"
#include "access_sdk.h"
#include "mtutils/login_digest.h"
#include "mtaccess/mtaccess.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/appinskey.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtcrypto.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/post.h"

namespace {

// Answers client requests out of the slot table and the random source, and passes stream and
// call-state messages on to the other components. A handler first checks the bodies it needs, then
// replies to the sender, posts a notice down to the clients, or sends a command to the dispatcher.
// The data-conference password is state shared by four handlers: the get handler makes it and
// starts its timer, the check handler compares against it, and the clean handler or the timeout
// wipes it. An empty password buffer means that no password is active.
constexpr char kMasked[] = "******";
// The random-byte buffer holds 4,097 bytes; a larger count is clipped.
constexpr uint32_t kRandBytesMax = 4097;
constexpr uint32_t kDcsPwdDigits = 4;

// OPENSSL_cleanse is not optimised away as a plain memset could be. Zeroing the whole buffer also
// makes it an empty string, which the handlers read as no password.
void ClearPwd(char* pwd, size_t size) { OPENSSL_cleanse(pwd, size); }

// The sender's return hop "<srcId>*<srcNode>" on top of the message's path.
void PushHop(CMtMsg& msg, uint32_t srcId, uint32_t srcNode) {
  std::string hop;
  // The call takes the node before the id, the reverse of PushHop's own parameters.
  MtAppendAppInsKey(static_cast<int>(srcNode), static_cast<int>(srcId), hop);
  msg.PushReqPath(hop);
}

// Receivers find bodies by position, so a missing one is replaced by an empty T; otherwise the
// bodies after it would move up by one.
template <class T>
void AddBodyOrEmpty(CMtMsg& out, const CMtMsg& in, uint32_t index) {
  if (const T* body = in.GetBody<T>(index)) {
    out.AddBody(*body);
  } else {
    out.AddBody(T());
  }
}

}  // namespace

uint32_t CMtAccessMsgHandler::OnGetMTinfoReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  mt::TMtVersionInfo info;
  const uint32_t model = MtGetCurModel();
  // A model number outside the enum is left unset rather than forced into the field.
  if (mt::EmMtModel_IsValid(static_cast<int>(model))) info.set_model(static_cast<mt::EmMtModel>(model));
  info.set_is_support_sm(MtAccessIsBusiSec());
  // Any sender gets the terminal information; the list of connected clients
  // only a session of this process or one that has logged in.
  mt::TMtcBaseInfoList list;
  const TSdkInfo* slot = SdkMng()->GetSdk(srcId, srcNode);
  // For other senders the list stays empty but is still added, so the reply keeps its two bodies.
  if (srcNode == 0 || (slot != nullptr && slot->bLogin == 1)) SdkMng()->GetAllSdkBaseInfo(list);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_GetMTInfo_Rsp);
  rsp.AddBody(info);
  rsp.AddBody(list);
  // Plain and straight to the sender, slot or not.
  std::string buf;
  rsp.Encode(buf);
  // Checked before the size is cast to uint16_t, which would silently cut a larger length.
  if (buf.size() <= kMtMsgMaxLen) {
    (void)ZurPost(srcId, EV_MTMSG, buf.data(), static_cast<uint16_t>(buf.size()), srcNode, MT_ACCESS_IID, 0,
                  MT_POST_TIMEOUT_MS);
  } else {
    MT_LOG_WARN(kMdlAccess, "[CMtAccessMsgHandler::OnGetMTinfoReq] reply too large (%zu), not sent", buf.size());
  }
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnGetMTinfoReq] dwSrcId=%d, dwSrcNode=%d", srcId, srcNode);
  return 1;
}

uint32_t CMtAccessMsgHandler::OnGetTrueRandBytes(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* count = msg ? msg->GetBody<mt::TU16>(0) : nullptr;
  if (count == nullptr) return 1;
  uint32_t n = count->value();
  // A request for 5,000 bytes gets 4,097, and the requester learns of it from the length of the
  // reply.
  if (n > kRandBytesMax) {
    MT_LOG_WARN(kMdlAccess, "[CMtAccessMsgHandler::OnGetTrueRandBytes] %u bytes asked, %u given", n, kRandBytesMax);
    n = kRandBytesMax;
  }
  std::vector<uint8_t> bytes(n);
  mt::TBytes out;
  // A count of 0 skips the random source and takes the other branch, so it gets an empty reply
  // just as a failure does.
  if (n > 0 && mtGenRandBytes(bytes.data(), n) != 1) {
    // Never hand out bytes that are not random: the reply stays empty.
    MT_LOG_ERROR(kMdlAccess, "[CMtAccessMsgHandler::OnGetTrueRandBytes] random source failed");
  } else {
    out.set_value(bytes.data(), bytes.size());
  }
  // The reply already holds its own copy, so the working buffer can be wiped here.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_GetTrueRandBytes_Rsp);
  rsp.AddBody(out);
  MtAccessPostToSdk(rsp, srcId, srcNode);
  return 1;
}

uint32_t CMtAccessMsgHandler::OnGetMtcInfoListReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  mt::TMtcBaseInfoList list;
  // The records come in key order, by node and then by id.
  SdkMng()->GetAllSdkBaseInfo(list);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_GetMtcInfoList_Rsp);
  rsp.AddBody(list);
  MtAccessPostToSdk(rsp, srcId, srcNode);
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnGetMtcInfoListReq] tMtcInfoList: %s ",
              AccessRecordText(list).c_str());
  return 1;
}

uint32_t CMtAccessMsgHandler::OnSubMtList_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* sub = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (sub == nullptr) return 1;
  // Counting before and after shows whether this command changed the total. Session A asks (0 to
  // 1, sent on), B asks (1 to 2, quiet), A stops (2 to 1, quiet), B stops (1 to 0, sent on). A
  // repeated request or an unknown sender leaves the counts equal and sends nothing.
  const uint32_t before = SdkMng()->CountSubMtList();
  if (TSdkInfo* slot = SdkMng()->GetSdk(srcId, srcNode)) slot->subMtList = sub->value() ? 1 : 0;
  const uint32_t after = SdkMng()->CountSubMtList();
  // The conference side hears of the first session that asks and of the
  // last one that stops.
  if ((before == 0 && after == 1) || (before == 1 && after == 0)) MtAccessPostToDispatch(*msg);
  MT_LOG_INFO(kMdlAccess,
              "[CMtAccessMsgHandler::OnSubMtList_Cmd] bSub=%d, dwSumBefore=%d, dwAfter=%d, dwsrcid=%d, dwsrcNode=%d",
              sub->value() ? 1 : 0, before, after, srcId, srcNode);
  return 1;
}

uint32_t CMtAccessMsgHandler::OnConfCallLinkStateNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)srcId;
  (void)srcNode;
  const auto* state = msg ? msg->GetBody<mt::TMtCallLinkSate>(0) : nullptr;
  if (state == nullptr) return 1;
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnConfCallLinkStateNtf] state = %d... ",
              static_cast<int>(state->call_state()));
  // Interest ends with the call. With the count back at 0, the first session that asks in the next
  // call is passed on again.
  if (state->call_state() == 0) SdkMng()->ClearSubMtList();  // emCallIdle
  MtAccessPostDown(*msg);
  return 1;
}

uint32_t CMtAccessMsgHandler::OnGetHDMtStartSuccessNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)srcId;
  (void)srcNode;
  if (msg == nullptr) return 1;
  MtAccessPostDown(*msg);
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnGetHDMtStartSuccessNtf] ... ");
  return 1;
}

uint32_t CMtAccessMsgHandler::OnPcAssStream_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* open = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (open == nullptr) return 1;
  const TSdkInfo* slot = SdkMng()->GetSdk(srcId, srcNode);
  // The command carries the sender's client record, so a sender without a slot is dropped without
  // a reply.
  if (slot == nullptr) return 1;
  CMtMsg out;
  out.SetMsgId(msg->GetMsgId());
  out.AddBody(*open);
  // The address is optional; the filler keeps the client record at index 2.
  AddBodyOrEmpty<mt::TNetAddr>(out, *msg, 1);
  mt::TMtcBaseInfo info;
  SdkMng()->GetSdkBaseInfo(slot, info);
  out.AddBody(info);
  // The message is built anew, so the sender's hop has to be added for an answer to find its way
  // back.
  PushHop(out, srcId, srcNode);
  MtAccessPostToDispatch(out);
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnPcAssStream_Cmd]..");
  return 1;
}

uint32_t CMtAccessMsgHandler::OnPlayStream__Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 1;
  const TSdkInfo* slot = SdkMng()->GetSdk(srcId, srcNode);
  if (slot == nullptr) return 1;
  CMtMsg out;
  out.SetMsgId(msg->GetMsgId());
  // Unlike in OnPcAssStream_Cmd, a missing flag does not stop the command: it goes on as an empty
  // value and is logged as 0. The client record follows at index 4.
  AddBodyOrEmpty<mt::TBOOL32>(out, *msg, 0);
  AddBodyOrEmpty<mt::TNetAddr>(out, *msg, 1);
  AddBodyOrEmpty<mt::TU32>(out, *msg, 2);
  AddBodyOrEmpty<mt::TU32>(out, *msg, 3);
  mt::TMtcBaseInfo info;
  SdkMng()->GetSdkBaseInfo(slot, info);
  out.AddBody(info);
  PushHop(out, srcId, srcNode);
  MtAccessPostToDispatch(out);
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnPlayStream__Cmd] bOpen: %d ", open && open->value() ? 1 : 0);
  return 1;
}

// ---- data-conference dynamic password

uint32_t CMtAccessMsgHandler::OnGetDcsDynamicPwdCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  (void)srcId;
  (void)srcNode;
  // The old timer goes first, or its expiry would wipe the new password early.
  KillTimer(kDcsDynamicPwdTimer);
  ClearPwd(m_achDcsDynamicPwd, sizeof m_achDcsDynamicPwd);
  // Four digits from the cryptographic random source.
  std::string digits = LoginRandomDigits(kDcsPwdDigits, false);
  // The buffer was zeroed just before and the copy leaves out its last byte, so the text always
  // ends in a NUL.
  std::memcpy(m_achDcsDynamicPwd, digits.data(), std::min<size_t>(digits.size(), kDcsPwdSize - 1));
  OPENSSL_cleanse(digits.data(), digits.size());
  // No digits means the random source failed. The notice still goes out, with an empty password,
  // and no timer is started.
  if (m_achDcsDynamicPwd[0] == '\0') {
    MT_LOG_ERROR(kMdlService, "[CMtAccessMsgHandler::OnGetDcsDynamicPwdCmd] random source failed");
  }
  mt::TString pwd;
  pwd.set_value(m_achDcsDynamicPwd);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_GetDynamicPwd_Ntf);
  ntf.AddBody(pwd);
  MtAccessPostDown(ntf);
  if (m_achDcsDynamicPwd[0] != '\0') SetTimer(kDcsDynamicPwdTimer, kDcsPwdLifeMs);
  MT_LOG_INFO(kMdlService, "[CMtAccessMsgHandler::OnGetDcsDynamicPwdCmd] m_achDcsDynamicPwd: %s ", kMasked);
  return 1;
}

uint32_t CMtAccessMsgHandler::OnCheckDcsDynamicPwdCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)srcId;
  (void)srcNode;
  const auto* given = msg ? msg->GetBody<mt::TString>(0) : nullptr;
  // A message without a password returns 0, not 1, and no result is posted.
  if (given == nullptr) return 0;
  const std::string active(m_achDcsDynamicPwd);
  // The empty test comes first so that an empty entry cannot match a wiped buffer. A match does
  // not use the password up: it can be checked again until it is cleaned, replaced or timed out.
  const bool match = !active.empty() && LoginDigestEquals(given->value(), active);
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnCheckDcsDynamicPwdCmd] m_achDcsDynamicPwd: %s, ptDynPwd: %s ",
              kMasked, kMasked);
  mt::TBOOL32 result;
  result.set_value(match);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_CheckDynamicPwd_Ntf);
  ntf.AddBody(result);
  MtAccessPostDown(ntf);
  return 1;
}

uint32_t CMtAccessMsgHandler::OnCleanDcsDynamicPwdCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  (void)msg;
  (void)srcId;
  (void)srcNode;
  KillTimer(kDcsDynamicPwdTimer);
  // The log line below prints the buffer itself, so the wipe has to come before it to keep the
  // password out of the log.
  ClearPwd(m_achDcsDynamicPwd, sizeof m_achDcsDynamicPwd);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_CleanDynamicPwd_Ntf);
  MtAccessPostDown(ntf);
  MT_LOG_INFO(kMdlService, "[CMtAccessMsgHandler::OnCleanDcsDynamicPwdCmd] m_achDcsDynamicPwd: %s, manual clean it ",
              m_achDcsDynamicPwd);
  return 1;
}

int CMtAccessMsgHandler::OnDcsDynamicPwdTimeout(CMessage* msg) {
  (void)msg;
  // The buffer still holds the password here, hence the mask.
  MT_LOG_INFO(kMdlAccess, "[CMtAccessMsgHandler::OnDcsDynamicPwdTimeout] m_achDcsDynamicPwd: %s, then clean it ",
              kMasked);
  // No notice is posted on expiry, unlike on a manual clean; later checks simply answer false.
  ClearPwd(m_achDcsDynamicPwd, sizeof m_achDcsDynamicPwd);
  return 1;
}
