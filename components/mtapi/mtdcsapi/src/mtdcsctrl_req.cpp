// IMtDcsCtrl: the requests written by hand (the table-driven ones are
// generated from tables/dcs/commands_req.tsv): the login (it keeps the
// server's host for the uploads' check), the conference information (no
// post: the current conference to the observer), the address request and
// the conference change (their lines) and the 23 operation commands.
//
// Every request builds its records in the message itself and answers the
// post's result: 0 posted, 1 no session binding, 11000010 the platform
// refused it. A text or struct argument the request needs answers 1 when it
// is null, nothing posted.

#include <cstdint>
#include <cstring>
#include <string>

#include "mtapi/apistruct_structdcs.h"
#include "mtdcsctrl.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"

namespace {

constexpr const char* kDcsReqMdl = "MDL_MTAPI_DCS";
// Event under which DCSGetConfInfoReq hands over the conference record; no message is dispatched
// for it.
constexpr uint32_t kEvGetConfInfo = 8035;

// Adds an empty T to the message and returns it, so a converter fills the record in place and
// nothing is copied in afterwards. The pointer refers into msg: fill it before msg is posted and
// don't keep it longer.
template <class T>
T* DcsNewBody(CMtMsg& msg) {
  // The cast holds because the prototype passed in is T's own default instance; prototype and cast
  // type have to stay the same.
  return static_cast<T*>(msg.AddNewBody(T::default_instance()));
}

// The text of a fixed-width field: up to its first zero, at most its width.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// An operation command's message: the header with the command's own oper
// (set first; the conversion leaves it alone), then the page address.
CMtMsg OperMessage(int32_t oper, const TDCSOperReq_Api& req) {
  CMtMsg msg;
  // The operation commands all go out under this one id, so the message id doesn't tell a line
  // from an erase: the oper in the header does.
  msg.SetMsgId(ev::Ev_MT_BLL_DCS_Oper_Cmd);
  auto* head = DcsNewBody<mt::TDCSOperReq>(msg);
  head->set_oper(static_cast<mt::EmDcsOper>(oper));
  (void)Api2Pb_DcsOperReq(&req, head);
  return msg;
}

// The second body converted from the command's record in the message.
template <class Rec, class Api>
uint32_t PostOperRecord(const IMtObject& obj, int32_t oper, const TDCSOperReq_Api* req, const Api* info,
                        int (*conv)(const Api*, Rec*)) {
  // Checked before OperMessage dereferences req, so a null argument costs no message and returns
  // 1.
  if (req == nullptr || info == nullptr) return 1;
  // OperMessage adds the header as the first body, and the converted record follows as the second.
  // Rec is named by the caller and Api is deduced from info, so a converter for another record
  // type doesn't compile. The oper is a plain number, though: a wrong constant compiles and sends
  // the record under another operation.
  CMtMsg msg = OperMessage(oper, *req);
  (void)conv(info, DcsNewBody<Rec>(msg));
  return obj.PostMsgToDispatch(msg);
}

}  // namespace

// ---- login, conference information, address, conference change ----------------

uint32_t IMtDcsCtrl::DCSLoginSrvReq(const TDCSRegInfo_Api* a0) {
  if (a0 == nullptr) return 1;
  {
    // The lock covers only the assignment and is released before the message is built, so it isn't
    // held during the post. The host is stored ahead of the post and stays stored whatever the
    // post returns.
    std::lock_guard<std::mutex> g(m_stateLock);
    // Kept as the caller wrote it, so a port or brackets in the text are still there. The width
    // bounds the read: a field filled to its last byte has no closing zero, and FieldText then
    // takes exactly sizeof achIp characters.
    m_loginHost = FieldText(a0->achIp, sizeof a0->achIp);
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_DCS_LoginSrv_Req);
  (void)Api2Pb_TDCSRegInfo(a0, DcsNewBody<mt::TDCSRegInfo>(msg));
  return PostMsgToDispatch(msg);
}

// Answered from the conference this object already holds. The result is 0 in every case, since the
// observer post's own result is dropped.
uint32_t IMtDcsCtrl::DCSGetConfInfoReq() {
  const TDCSCreateConfResult_Api conf = CurrentConf();
  MT_LOG_INFO(kDcsReqMdl, "[CMtDcsCtrl::DCSGetConfInfoReq] start emConfMode[%d]", int(conf.emConfmode));
  (void)PostMsgToObserver(kEvGetConfInfo, &conf, nullptr, sizeof conf, 0);
  return 0;
}

// Unlike the fixed-width fields, a0 has no known width: both the log line and set_value read up to
// its closing zero, so the caller must supply one. An empty text is not refused and is posted as
// an empty value.
uint32_t IMtDcsCtrl::DCSGetConfAddrReq(const char* a0) {
  if (a0 == nullptr) return 1;
  MT_LOG_INFO(kDcsReqMdl, "[CMtDcsCtrl::DCSGetConfAddrReq]pchConfE164[%s]", a0);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_DCS_GetConfAddr_Req);
  DcsNewBody<mt::TString>(msg)->set_value(a0);
  return PostMsgToDispatch(msg);
}

uint32_t IMtDcsCtrl::DCSSetConfInfoReq(const TDCSConfInfo_Api* a0) {
  if (a0 == nullptr) return 1;
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_DCS_SetConfInfo_Req);
  auto* rec = DcsNewBody<mt::TDCSConfInfo>(msg);
  (void)Api2Pb_TDCSConfInfo(a0, rec);
  // Logs the mode before (a) and after (b) the conversion, so it has to come after
  // Api2Pb_TDCSConfInfo has filled rec, and before the post while rec still points into an unsent
  // message.
  MT_LOG_INFO(kDcsReqMdl, "[CMtDcsCtrl::DCSSetConfInfoReq]a-[%d]b-[%d]", int(a0->emConfmode), int(rec->confmode()));
  return PostMsgToDispatch(msg);
}

// ---- the operation commands ------------------------------------------------------------

uint32_t IMtDcsCtrl::PostOper(int32_t oper, const TDCSOperReq_Api* req, const google::protobuf::Message* body) {
  if (req == nullptr) return 1;
  CMtMsg msg = OperMessage(oper, *req);
  if (body != nullptr) msg.AddBody(*body);
  return PostMsgToDispatch(msg);
}

uint32_t IMtDcsCtrl::PostTabPageOper(int32_t oper, const TDCSOperReq_Api* req, const TDCSWbTabPageIdInfo_Api* info) {
  return PostOperRecord<mt::TDCSWbTabPageIdInfo>(*this, oper, req, info, &Api2Pb_TDCSWbTabPageIdInfo);
}

// The caller gives no record for a rotation: the second body is the tab id, taken from the same
// request that fills the header. The replay reads its rotations (cases 11 and 12 of PostOperation)
// from the same kind of record, a TString.
uint32_t IMtDcsCtrl::PostRotateOper(int32_t oper, const TDCSOperReq_Api* req) {
  // PostOper checks req too, but achTabid is read before that call, so the check is needed here as
  // well.
  if (req == nullptr) return 1;
  mt::TString tab;
  tab.set_value(FieldText(req->achTabid, sizeof req->achTabid));
  // tab is a local passed by address; it outlives the post, because PostOper dispatches before it
  // returns.
  return PostOper(oper, req, &tab);
}

// Shared by zoom, rotate and drag, which carry the same record and differ only in oper.
uint32_t IMtDcsCtrl::PostPitchPicOper(int32_t oper, const TDCSOperReq_Api* req, const TDCSWbPitchPicOperInfo_Api* info) {
  return PostOperRecord<mt::TDCSWbPitchPicOperInfo>(*this, oper, req, info, &Api2Pb_TDCSWbPitchPicOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperLineOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbLineOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbLineOperInfo>(*this, mt::emWbLineOperInfo, a0, a1, &Api2Pb_TDCSWbLineOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperCircleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbCircleOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbCircleOperInfo>(*this, mt::emWbCircleOperInfo, a0, a1,
                                                  &Api2Pb_TDCSWbCircleOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperRectangleOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbRectangleOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbRectangleOperInfo>(*this, mt::emWbRectangleOperInfo, a0, a1,
                                                     &Api2Pb_TDCSWbRectangleOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperPencilOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbPencilOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbPencilOperInfo>(*this, mt::emWbPencilOperInfo, a0, a1,
                                                  &Api2Pb_TDCSWbPencilOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperColorPenOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbColorPenOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbColorPenOperInfo>(*this, mt::emWbColorPenOperInfo, a0, a1,
                                                    &Api2Pb_TDCSWbColorPenOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperImageOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbImageOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbImageOperInfo>(*this, mt::emWbImageOperInfo, a0, a1, &Api2Pb_TDCSWbImageOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperAddSubPageInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbAddSubPageInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbAddSubPageInfo>(*this, mt::emWbAddSubPageInfo, a0, a1,
                                                  &Api2Pb_TDCSWbAddSubPageInfo);
}

uint32_t IMtDcsCtrl::DCSOperEraseOperInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbEraseOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbEraseOperInfo>(*this, mt::emWbEraseOperInfo, a0, a1, &Api2Pb_TDCSWbEraseOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperZoomInfoCmd(const TDCSOperReq_Api* a0, const TDCSWbZoomInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbZoomInfo>(*this, mt::emWbZoomInfo, a0, a1, &Api2Pb_TDCSWbZoomInfo);
}

// Undo and redo send the same page record, so only the oper tells the direction.
uint32_t IMtDcsCtrl::DCSOperUndoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) {
  return PostTabPageOper(mt::emWbUndo, a0, a1);
}

uint32_t IMtDcsCtrl::DCSOperRedoCmd(const TDCSOperReq_Api* a0, const TDCSWbTabPageIdInfo_Api* a1) {
  return PostTabPageOper(mt::emWbRedo, a0, a1);
}

uint32_t IMtDcsCtrl::DCSOperRotateLeftCmd(const TDCSOperReq_Api* a0) { return PostRotateOper(mt::emWbRotateLeft, a0); }

uint32_t IMtDcsCtrl::DCSOperRotateRightCmd(const TDCSOperReq_Api* a0) {
  return PostRotateOper(mt::emWbRotateRight, a0);
}

// Sends no second body: the page to clear is known from the header alone.
uint32_t IMtDcsCtrl::DCSOperClearScreenCmd(const TDCSOperReq_Api* a0) {
  return PostOper(mt::emWbClearScreen, a0, nullptr);
}

uint32_t IMtDcsCtrl::DCSOperScrollScreenCmd(const TDCSOperReq_Api* a0, const TDCSScrollScreenInfo_Api* a1) {
  return PostOperRecord<mt::TDCSScrollScreenInfo>(*this, mt::emWbScrollScreen, a0, a1,
                                                  &Api2Pb_TDCSScrollScreenInfo);
}

// A null display record returns 1 here, unlike in the 100 % command below, which ignores that
// argument.
uint32_t IMtDcsCtrl::DCSOperFullScreenCmd(const TDCSOperReq_Api* a0, const TDCSWbDisPlayInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbDisPlayInfo>(*this, mt::emWbFullScreen, a0, a1, &Api2Pb_TDCSWbDisPlayInfo);
}

// The display record given is not read: 100 % is an empty display record.
uint32_t IMtDcsCtrl::DCSOper100ProportionScreenCmd(const TDCSOperReq_Api* a0, const TDCSWbDisPlayInfo_Api*) {
  const mt::TDCSWbDisPlayInfo empty;
  // The empty record is still passed as a body, not as nullptr, so the message has two bodies just
  // as the full screen command's does.
  return PostOper(mt::emWb100ProportionScreen, a0, &empty);
}

uint32_t IMtDcsCtrl::DCSOperReginEraseCmd(const TDCSOperReq_Api* a0, const TDCSWbReginEraseOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbReginEraseOperInfo>(*this, mt::emWbReginErase, a0, a1,
                                                      &Api2Pb_TDCSWbReginEraseOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperInsertPicCmd(const TDCSOperReq_Api* a0, const TDCSWbInsertPicOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbInsertPicOperInfo>(*this, mt::emWbInsertPic, a0, a1,
                                                     &Api2Pb_TDCSWbInsertPicOperInfo);
}

uint32_t IMtDcsCtrl::DCSOperPitchPicZoomCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) {
  return PostPitchPicOper(mt::emWbPitchPicZoom, a0, a1);
}

uint32_t IMtDcsCtrl::DCSOperPitchPicRotateCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) {
  return PostPitchPicOper(mt::emWbPitchPicRotate, a0, a1);
}

uint32_t IMtDcsCtrl::DCSOperPitchPicDragCmd(const TDCSOperReq_Api* a0, const TDCSWbPitchPicOperInfo_Api* a1) {
  return PostPitchPicOper(mt::emWbPitchPicDrag, a0, a1);
}

// Deleting has a record type of its own, so it can't go through PostPitchPicOper like the three
// commands above.
uint32_t IMtDcsCtrl::DCSOperPitchPicDelCmd(const TDCSOperReq_Api* a0, const TDCSWbDelPicOperInfo_Api* a1) {
  return PostOperRecord<mt::TDCSWbDelPicOperInfo>(*this, mt::emWbPitchPicDel, a0, a1, &Api2Pb_TDCSWbDelPicOperInfo);
}
