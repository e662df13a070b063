// IMtFileTransfer: the file-transfer object's requests and handlers.
//
// The requests name a transfer by the IM login handle and by the 64-bit
// file-share session id the answers carry; each posts one message and
// answers the post's result (0 posted, 1 no session binding, 10500010 the
// platform refused it). A null struct or text answers 1 and posts nothing,
// but for the accept's save path, which goes as an unset text.
//
// Every handler makes its event from its own message: a TImComm_Api as the
// first datum (zeroed, then the row's values; a session id in dwParam, its
// low half, and in qwParam, whole), the row's struct as the second. A body
// that is missing or of another record posts nothing and answers 0.

#include "mtfiletransfer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structim.h"
#include "mtim_factory.h"
#include "mtim_post.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpackage_bodies.h"
#include "structbase.pb.h"
#include "structim.pb.h"

namespace {

constexpr char kFtMdl[] = "MDL_MTAPI_IM";

constexpr uint32_t kEvSendFile = 5078;
constexpr uint32_t kEvAcceptFile = 5079;
constexpr uint32_t kEvCancelFile = 5080;
constexpr uint32_t kEvFileOffer = 5081;
constexpr uint32_t kEvFileStart = 5082;
constexpr uint32_t kEvFileComplete = 5083;
constexpr uint32_t kEvFileCancel = 5084;
constexpr uint32_t kEvFileFailure = 5085;
constexpr uint32_t kEvFileProgress = 5086;
constexpr uint32_t kEvSavePath = 5087;
constexpr uint32_t kEvSendGroupFile = 5099;
constexpr uint32_t kEvPictureOpen = 5123;
constexpr uint32_t kEvPictureData = 5124;
constexpr uint32_t kEvPictureClose = 5125;
constexpr uint32_t kEvPictureFail = 5126;

// The received file's path (at most 1024 characters) and the save path's
// answer (at most 512).
constexpr size_t kFtPathField = 1025;
constexpr size_t kFtSavePathField = 513;

// text into a char[n] field: at most n - 1 bytes, the rest zeros.
void FtPut(char* field, size_t n, const std::string& text) {
  const size_t k = std::min(text.size(), n - 1);
  std::memcpy(field, text.data(), k);
  std::memset(field + k, 0, n - k);
}

TImComm_Api FtComm() {
  TImComm_Api c;
  std::memset(&c, 0, sizeof c);
  return c;
}

void FtSession(TImComm_Api* c, uint64_t session) {
  c->dwParam = static_cast<uint32_t>(session);
  c->qwParam = session;
}

// Bodies `at` (the handle, mt.TU32) and at + 1 (the session, mt.TU64) into
// a zeroed common datum; false when either is missing.
bool FtHandleSession(const CMtMsg& msg, uint32_t at, TImComm_Api* c) {
  const auto* handle = msg.GetBody<mt::TU32>(at);
  const auto* session = msg.GetBody<mt::TU64>(at + 1);
  if (!handle || !session) return false;
  *c = FtComm();
  c->dwHandle = handle->value();
  FtSession(c, session->value());
  return true;
}

uint32_t FtRefused(const char* method) {
  MT_LOG_WARN(kFtMdl, "[CMtFileTransfer::%s] no argument, not sent", method);
  return 1;
}


}  // namespace

IMtApiIF* NewImFileTransfer(void*) { return new CMtFileTransfer; }

// ---- requests --------------------------------------------------------------------

uint32_t IMtFileTransfer::ImSendFileReq(uint32_t a0, const TImFileShareReq_Api* a1) {
  if (a1 == nullptr) return FtRefused("ImSendFileReq");
  const mt::TU32 h = mtpkg::U32Body(a0);
  mt::TImFileShareReq req;
  (void)Api2Pb_TImFileShareReq(a1, &req);
  return PostBodies(ev::Ev_MT_BLL_ImSendFile_Req, &h, &req);
}

uint32_t IMtFileTransfer::ImAcceptFileReq(uint32_t a0, uint64_t a1, uint32_t a2, uint32_t a3, const char* a4) {
  MT_LOG_INFO(kFtMdl, "[CMtFileTransfer::ImAcceptFileReq] hSession:%lu, bRecv:%d, bSetSavePath:%d ",
              static_cast<unsigned long>(a1), int(a2), int(a3));
  const mt::TU32 h = mtpkg::U32Body(a0);
  mt::TU64 session;
  session.set_value(a1);
  mt::TBOOL32 recv;
  recv.set_value(a2 != 0);
  mt::TBOOL32 setPath;
  setPath.set_value(a3 != 0);
  // Without a path the text goes unset.
  mt::TString path;
  if (a4 != nullptr) path.set_value(a4);
  return ImPostRecords(*this, ev::Ev_MT_BLL_ImAcceptFile_Req, {&h, &session, &recv, &setPath, &path});
}

uint32_t IMtFileTransfer::ImCancelFileReq(uint32_t a0, uint64_t a1) {
  MT_LOG_INFO(kFtMdl, "[CMtFileTransfer::ImCancelFileReq] hSession: %lu ", static_cast<unsigned long>(a1));
  const mt::TU32 h = mtpkg::U32Body(a0);
  mt::TU64 session;
  session.set_value(a1);
  return PostBodies(ev::Ev_MT_BLL_ImCancelFile_Req, &h, &session);
}

uint32_t IMtFileTransfer::ImSetFileSavePathReq(uint32_t a0, const char* a1) {
  if (a1 == nullptr) return FtRefused("ImSetFileSavePathReq");
  const mt::TU32 h = mtpkg::U32Body(a0);
  mt::TString path;
  path.set_value(a1);
  return PostBodies(ev::Ev_MT_BLL_ImSetFileSavePath_Req, &h, &path);
}

uint32_t IMtFileTransfer::ImSendGroupChatFileReq(uint32_t a0, const TImGroupChatFileShareReq_Api* a1) {
  if (a1 == nullptr) return FtRefused("ImSendGroupChatFileReq");
  const mt::TU32 h = mtpkg::U32Body(a0);
  mt::TImGroupChatFileShareReq req;
  (void)Api2Pb_TImGroupChatFileShareReq(a1, &req);
  return PostBodies(ev::Ev_MT_BLL_ImSendGroupChatFile_Req, &h, &req);
}

uint32_t IMtFileTransfer::ImIosSetTempPathCmd(uint32_t, const char* a1) {
  if (a1 == nullptr) return FtRefused("ImIosSetTempPathCmd");
  mt::TString path;
  path.set_value(a1);
  return PostBodies(ev::Ev_MT_BLL_ImIosSetTempPath_Cmd, &path);
}

// ---- handlers --------------------------------------------------------------------

uint32_t IMtFileTransfer::OnImSendFile_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* err = msg->GetBody<mt::TU32>(0);
  const auto* req = msg->GetBody<mt::TImFileShareReq>(3);
  TImComm_Api c;
  if (!FtHandleSession(*msg, 1, &c) || !err || !req) return 0;
  c.dwErrID = err->value();
  TImFileShareReq_Api out;
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_TImFileShareReq(req, &out);
  (void)PostMsgToObserver(kEvSendFile, &c, &out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImAcceptFile_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* err = msg->GetBody<mt::TU32>(0);
  const auto* recv = msg->GetBody<mt::TBOOL32>(3);
  const auto* setPath = msg->GetBody<mt::TBOOL32>(4);
  const auto* path = msg->GetBody<mt::TString>(5);
  TImComm_Api c;
  if (!FtHandleSession(*msg, 1, &c) || !err || !recv || !setPath || !path) return 0;
  c.dwErrID = err->value();
  TImAcceptFile_Api out;
  std::memset(&out, 0, sizeof out);
  out.bRecv = recv->value() ? 1 : 0;
  out.bSetSavePath = setPath->value() ? 1 : 0;
  FtPut(out.achSavePath, sizeof out.achSavePath, path->value());
  (void)PostMsgToObserver(kEvAcceptFile, &c, &out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImCancelFile_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* err = msg->GetBody<mt::TU32>(0);
  TImComm_Api c;
  if (!FtHandleSession(*msg, 1, &c) || !err) return 0;
  c.dwErrID = err->value();
  (void)PostMsgToObserver(kEvCancelFile, &c, nullptr, sizeof c, 0);
  return 1;
}

uint32_t IMtFileTransfer::OnImFileShareOffer_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* offer = msg->GetBody<mt::TImFileShareOfferInfo>(2);
  TImComm_Api c;
  if (!FtHandleSession(*msg, 0, &c) || !offer) return 0;
  TImFileShareOfferInfo_Api out;
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_TImFileShareOfferInfo(offer, &out);
  (void)PostMsgToObserver(kEvFileOffer, &c, &out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImFileShareStart_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  TImComm_Api c;
  if (!FtHandleSession(*msg, 0, &c)) return 0;
  (void)PostMsgToObserver(kEvFileStart, &c, nullptr, sizeof c, 0);
  return 1;
}

uint32_t IMtFileTransfer::OnImFileShareComplete_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* path = msg->GetBody<mt::TString>(2);
  TImComm_Api c;
  if (!FtHandleSession(*msg, 0, &c) || !path) return 0;
  char out[kFtPathField];
  FtPut(out, sizeof out, path->value());
  MT_LOG_INFO(kFtMdl, "[CMtFileTransfer::OnImFileShareComplete_Ntf]: ptachPath_Mt->value().c_str() = %s",
              path->value().c_str());
  (void)PostMsgToObserver(kEvFileComplete, &c, out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImFileShareCancel_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* cancelled = msg->GetBody<mt::TBOOL32>(2);
  TImComm_Api c;
  if (!FtHandleSession(*msg, 0, &c) || !cancelled) return 0;
  const uint32_t flag = cancelled->value() ? 1 : 0;
  (void)PostMsgToObserver(kEvFileCancel, &c, &flag, sizeof c, sizeof flag);
  return 1;
}

uint32_t IMtFileTransfer::OnImFileShareFailure_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* err = msg->GetBody<mt::TU32>(2);
  TImComm_Api c;
  if (!FtHandleSession(*msg, 0, &c) || !err) return 0;
  c.dwErrID = err->value();
  (void)PostMsgToObserver(kEvFileFailure, &c, nullptr, sizeof c, 0);
  return 1;
}

uint32_t IMtFileTransfer::OnImFileShareProgress_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* progress = msg->GetBody<mt::TImFileShareProgress>(2);
  TImComm_Api c;
  if (!FtHandleSession(*msg, 0, &c) || !progress) return 0;
  TImFileShareProgress_Api out;
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_TImFileShareProgress(progress, &out);
  (void)PostMsgToObserver(kEvFileProgress, &c, &out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImSetFileSavePath_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* err = msg->GetBody<mt::TU32>(0);
  const auto* handle = msg->GetBody<mt::TU32>(1);
  const auto* path = msg->GetBody<mt::TString>(2);
  if (!err || !handle || !path) return 0;
  TImComm_Api c = FtComm();
  c.dwErrID = err->value();
  c.dwHandle = handle->value();
  char out[kFtSavePathField];
  FtPut(out, sizeof out, path->value());
  (void)PostMsgToObserver(kEvSavePath, &c, out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImSendGroupChatFile_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* err = msg->GetBody<mt::TU32>(0);
  const auto* handle = msg->GetBody<mt::TU32>(1);
  const auto* req = msg->GetBody<mt::TImGroupChatFileShareReq>(2);
  if (!err || !handle || !req) return 0;
  TImComm_Api c = FtComm();
  c.dwErrID = err->value();
  c.dwHandle = handle->value();
  TImGroupChatFileShareReq_Api out;
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_TImGroupChatFileShareReq(req, &out);
  (void)PostMsgToObserver(kEvSendGroupFile, &c, &out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImChatroomPictureOpen_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* handle = msg->GetBody<mt::TU32>(0);
  const auto* pic = msg->GetBody<mt::TMultiChatPicId>(1);
  const auto* value = msg->GetBody<mt::TU32>(2);
  const auto* text = msg->GetBody<mt::TString>(3);
  if (!handle || !pic || !value || !text) return 0;
  TImComm_Api c = FtComm();
  c.dwHandle = handle->value();
  c.dwParam = value->value();
  FtPut(c.achParam, sizeof c.achParam, text->value());
  TMultiChatPicId_Api out;
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_TMultiChatPicId(pic, &out);
  (void)PostMsgToObserver(kEvPictureOpen, &c, &out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImChatroomPictureData_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* handle = msg->GetBody<mt::TU32>(0);
  const auto* pic = msg->GetBody<mt::TMultiChatPicId>(1);
  const auto* value = msg->GetBody<mt::TU32>(2);
  if (!handle || !pic || !value) return 0;
  TImComm_Api c = FtComm();
  c.dwHandle = handle->value();
  c.dwParam = value->value();
  TMultiChatPicId_Api out;
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_TMultiChatPicId(pic, &out);
  (void)PostMsgToObserver(kEvPictureData, &c, &out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImChatroomPictureClose_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* handle = msg->GetBody<mt::TU32>(0);
  const auto* pic = msg->GetBody<mt::TMultiChatPicId>(1);
  const auto* text = msg->GetBody<mt::TString>(2);
  if (!handle || !pic || !text) return 0;
  TImComm_Api c = FtComm();
  c.dwHandle = handle->value();
  TImChatroomPicture_Api out;
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_TMultiChatPicId(pic, &out.tPicId);
  FtPut(out.achText, sizeof out.achText, text->value());
  (void)PostMsgToObserver(kEvPictureClose, &c, &out, sizeof c, sizeof out);
  return 1;
}

uint32_t IMtFileTransfer::OnImChatroomPictureFail_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* handle = msg->GetBody<mt::TU32>(0);
  const auto* pic = msg->GetBody<mt::TMultiChatPicId>(1);
  const auto* err = msg->GetBody<mt::TU32>(2);
  if (!handle || !pic || !err) return 0;
  TImComm_Api c = FtComm();
  c.dwErrID = err->value();
  c.dwHandle = handle->value();
  TMultiChatPicId_Api out;
  std::memset(&out, 0, sizeof out);
  (void)Pb2Api_TMultiChatPicId(pic, &out);
  (void)PostMsgToObserver(kEvPictureFail, &c, &out, sizeof c, sizeof out);
  return 1;
}
