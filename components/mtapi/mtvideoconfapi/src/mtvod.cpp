// IMtVod's hand-written parts: the requests whose argument may be missing,
// the login (no password left behind), the one-body forms of play and stop,
// the speed; the login result, the buffer pages, the reserved rooms, the
// play address, the play cache and the stream events; the cache readers.
// The other requests and handlers are rows of tables/vc/commands_vod.tsv
// and handlers_vod.tsv.

#include "mtvod.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/mtapi_vc_entries.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "mtvc_factory.h"
#include "mtvc_handler_util.h"
#include "mtvc_objref.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

constexpr char kVodSource[] = "mtvod";
constexpr char kVodModule[] = "MDL_MTAPI_VC";

constexpr uint32_t kEvLoginResult = 2131;
constexpr uint32_t kEvLoginRight = 2132;
constexpr uint32_t kEvPrgsInfo = 2136;
constexpr uint32_t kEvPrgsDetailInfo = 2137;
constexpr uint32_t kEvReserveRoomList = 2141;
constexpr uint32_t kEvPlay = 2143;
constexpr uint32_t kEvStatus = 2144;
constexpr uint32_t kEvRunVodInfo = 2145;
constexpr uint32_t kEvVodInfo = 2146;
constexpr uint32_t kEvStopped = 2147;
constexpr uint32_t kEvStreamPlay = 2152;
constexpr uint32_t kEvStreamStatus = 2153;
constexpr uint32_t kEvStreamInfo = 2154;
constexpr uint32_t kEvStreamOver = 2155;
constexpr uint32_t kEvNewResRoomList = 2231;
constexpr uint32_t kEvUserInfo = 2256;

// A play address travels as at most 512 characters, without a zero.
constexpr size_t kVodPlayUrlMax = 512;

// Appends n bytes to the event buffer (the buffers' sizes are fixed and
// below its capacity).
void BufPut(TMtApiMsgBuf* buf, const void* data, size_t n) {
  if (buf->wLen + n > kMtApiMsgBufSize) return;
  std::memcpy(buf->abyData + buf->wLen, data, n);
  buf->wLen = uint16_t(buf->wLen + n);
}

// Copies a text into a char[width + 1] field: at most width characters and
// a zero. An empty text is not copied, and that is logged.
void CopyUserText(char* dst, size_t width, const std::string& src, int line) {
  if (src.empty()) {
    mtLogInfo(kVodSource, line, kVodModule,
              "SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
              unsigned(reinterpret_cast<uintptr_t>(dst)), int(width), unsigned(reinterpret_cast<uintptr_t>(src.data())),
              0, kVodSource, line);
    return;
  }
  const size_t n = std::min(src.size(), width);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

// The result, then body 1 as the page record and body 2 as the request it
// answers, one after the other in the buffer form; 0 when either body is
// missing. Name the two records: PostPageAndRequest<Page, Req>(...).
template <class PagePb, class ReqPb, class PageApi, class ReqApi, class R1, class R2>
uint32_t PostPageAndRequest(const IMtObject& obj, const CMtMsg* msg, uint32_t event, uint32_t result,
                            R1 (*pageConv)(const PagePb*, PageApi*), R2 (*reqConv)(const ReqPb*, ReqApi*)) {
  auto page = std::make_unique<PageApi>();
  ReqApi echoed;
  if (!mtvc::ApiBodyOf(msg, 1, pageConv, page.get()) || !mtvc::ApiBodyOf(msg, 2, reqConv, &echoed)) return 0;
  auto buf = std::make_unique<TMtApiMsgBuf>();
  std::memset(buf.get(), 0, sizeof *buf);
  BufPut(buf.get(), &result, sizeof result);
  BufPut(buf.get(), page.get(), sizeof *page);
  BufPut(buf.get(), &echoed, sizeof echoed);
  (void)obj.PostMsgToObserver(event, *buf);
  return 1;
}

// A record's id as the first payload and the record as the second.
template <class Api>
uint32_t PostIdAndRecord(const IMtObject& obj, uint32_t event, uint32_t id, const Api& rec) {
  (void)obj.PostMsgToObserver(event, &id, &rec, sizeof id, sizeof rec);
  return 1;
}

}  // namespace

IMtApiIF* NewVcVod(void*) { return new CMtVod; }

void IMtVod::ResetMemberState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  std::memset(&m_tVodPlayInfo, 0, sizeof m_tVodPlayInfo);
  std::memset(&m_tMultiVodPlayInfo, 0, sizeof m_tMultiVodPlayInfo);
}

// ---- cache readers -------------------------------------------------------------

TVodPlayInfo_Api IMtVod::GetVodPlayInfo() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tVodPlayInfo;
}

TMultiVodPlayInfo_Api IMtVod::GetMultiVodPlayInfo() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tMultiVodPlayInfo;
}

// ---- requests --------------------------------------------------------------------

// The login carries the address and the account; the port is not set. The
// record and the message's copy are wiped once posted, and no line names
// the account's password.
uint32_t IMtVod::VrsLoginCmd(const TVodLoginInfo_Api* login) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::VrsLoginCmd] ...");
  if (login == nullptr) return 1;
  mt::TVrsLoginInfo rec;
  (void)Api2Pb_TVrsLoginInfo(login, &rec);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_VrsLogin_Cmd);
  msg.AddBody(rec);
  const uint32_t ret = PostMsgToDispatch(msg);
  MtWipeRecordTexts(rec, /*secret_only=*/false);
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) MtWipeRecordTexts(*msg.GetBody(i), /*secret_only=*/false);
  return ret;
}

uint32_t IMtVod::VrsGetPrgsInfoCmd(const TVodGetPrgsReq_Api* req) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::VrsGetPrgsInfoCmd] ...");
  if (req == nullptr) return 1;
  mt::TVrsGetPrgsReq rec;
  (void)Api2Pb_TVrsGetPrgsReq(req, &rec);
  return PostBodies(ev::Ev_MT_BLL_VrsGetPrgsInfo_Cmd, &rec);
}

uint32_t IMtVod::StartPlayVodCmd(const char* url) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::StartPlayVodCmd] ......");
  if (url == nullptr) return 1;
  mt::TString text;
  text.set_value(url);
  return PostBodies(ev::Ev_MT_BLL_VODPlay_Cmd, &text);
}

uint32_t IMtVod::NewStartPlayVodCmd(const char* url, BOOL32 bFalg) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::StartPlayVodCmd] ...... bFalg = %d\n ", int(bFalg));
  if (url == nullptr) return 1;
  mt::TString text;
  text.set_value(url);
  mt::TBOOL32 flag;
  flag.set_value(bFalg != 0);
  return PostBodies(ev::Ev_MT_BLL_VODPlay_Cmd, &text, &flag);
}

uint32_t IMtVod::StopPlayVodCmd(uint32_t dwVodId) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::StopPlayVodCmd] dwVodId =%d", int(dwVodId));
  mt::TU32 id;
  id.set_value(dwVodId);
  return PostBodies(ev::Ev_MT_BLL_VODOver_Cmd, &id);
}

// The speed is a signed byte (it arrives in a byte argument).
uint32_t IMtVod::ChangeVodSpeedCmd(uint32_t dwVodId, uint8_t speed) {
  const int8_t s = static_cast<int8_t>(speed);
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::ChangeVodSpeedCmd] dwVodId =%d ,speed=%d", int(dwVodId), int(s));
  mt::TU32 id;
  id.set_value(dwVodId);
  mt::TS8 value;
  value.set_value(s);
  return PostBodies(ev::Ev_MT_BLL_VODChangeSpeed_Cmd, &id, &value);
}

// ---- handlers --------------------------------------------------------------------

bool IMtVod::ValueOf(const CMtMsg* msg, uint32_t n, uint32_t* value) {
  const mt::TU32* body = msg ? msg->GetBody<mt::TU32>(n) : nullptr;
  if (!body) return false;
  *value = body->value();
  return true;
}

// Body 0 the result; body 1 the user record (its rights mask the second
// value) or a number (the second value; no user information). 2131 always,
// 2132 and 2256 on success only. The token leaves no copy behind and is
// never logged.
uint32_t IMtVod::OnVrsLogin_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnVrsLogin_Ntf] ...");
  if (!msg || !msg->GetBody(0) || !msg->GetBody(1)) return 0;
  uint32_t result = 0;
  if (!ValueOf(msg, 0, &result)) return 0;
  mt::TMtVrsUserInfo user;
  uint32_t second = 0;
  if (const auto* info = msg->GetBody<mt::TMtVrsUserInfo>(1)) {
    user = *info;
    second = uint32_t(info->rightmask());
  } else if (const auto* number = msg->GetBody<mt::TU32>(1)) {
    second = number->value();
  } else {
    mtLogInfo(kVodSource, __LINE__, kVodModule,
              "[CMtVod::OnVrsLogin_Ntf] cannot find a correct 2ndBody typename, so return ");
    return 0;
  }
  (void)PostMsgToObserver(kEvLoginResult, &result, nullptr, sizeof result, 0);
  if (result == 0) {
    (void)PostMsgToObserver(kEvLoginRight, &second, nullptr, sizeof second, 0);
    TMTVrsUserInfo_Api out;
    std::memset(&out, 0, sizeof out);
    CopyUserText(out.achToken, sizeof out.achToken - 1, user.token(), __LINE__);
    CopyUserText(out.achUserdomainniid, sizeof out.achUserdomainniid - 1, user.userdomainniid(), __LINE__);
    CopyUserText(out.achUserniid, sizeof out.achUserniid - 1, user.userniid(), __LINE__);
    out.bIsHttps = user.is_https() ? 1 : 0;
    (void)PostMsgToObserver(kEvUserInfo, &out, nullptr, sizeof out, 0);
    mtWipeBytes(&out, sizeof out);
  }
  MtWipeRecordTexts(user, /*secret_only=*/false);
  return 1;
}

// The result, the page of programmes (base or detailed) and the request it
// answers, one after the other in the buffer form.
uint32_t IMtVod::OnPrgsPage(CMtMsg* msg, uint32_t event, bool detail, const char* handler) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::%s] ...", handler);
  uint32_t result = 0;
  if (!ValueOf(msg, 0, &result)) return 0;
  if (detail)
    return PostPageAndRequest<mt::TVrsPrgsDetailInfo, mt::TVrsGetPrgsReq>(
        *this, msg, event, result, Pb2Api_TVrsPrgsDetailInfo, Pb2Api_VrsGetPrgsInfo);
  return PostPageAndRequest<mt::TVrsPrgsBaseInfo, mt::TVrsGetPrgsReq>(*this, msg, event, result,
                                                                       Pb2Api_TVrsPrgsBaseInfo, Pb2Api_VrsGetPrgsInfo);
}

uint32_t IMtVod::OnVrsGetPrgsInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnPrgsPage(msg, kEvPrgsInfo, false, "OnVrsGetPrgsInfo_Ntf");
}

uint32_t IMtVod::OnVrsGetPrgsDetailInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnPrgsPage(msg, kEvPrgsDetailInfo, true, "OnVrsGetPrgsDetailInfo_Ntf");
}

// Two names: the older list (the result and the rooms, 2141) and the paged
// one (the result, the rooms' names and start times and the request, in the
// buffer form, 2231).
uint32_t IMtVod::OnVrsGetReserveRoomListInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnVrsGetReserveRoomListInfo_Ntf] ...");
  uint32_t result = 0;
  if (!ValueOf(msg, 0, &result)) return 0;
  if (msg->GetMsgId() == ev::Ev_MT_BLL_VrsGetReserveRoomListInfo_Ntf) {
    auto api = std::make_unique<TVodRoomsCfg_Api>();
    if (!mtvc::ApiBodyOf<mt::TVrsOldRoomsCfg>(msg, 1, Pb2Api_TVrsOldRoomsCfg, api.get())) return 0;
    (void)PostMsgToObserver(kEvReserveRoomList, &result, api.get(), sizeof result, sizeof *api);
    return 1;
  }
  if (msg->GetMsgId() != ev::Ev_MT_BLL_VrsNewGetResRoomInfo_Ntf) return 1;
  return PostPageAndRequest<mt::TVrsRoomsCfg, mt::TVrsGetReserveRoomListReq>(
      *this, msg, kEvNewResRoomList, result, Pb2Api_TVrsRoomsCfg_2, Pb2Api_TVrsGetReserveRoomListReq);
}

// The play's result (body 1), then the play address: at most 512
// characters, without a zero, its length as the second length.
uint32_t IMtVod::OnVodPlay_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnVodPlay_Ntf] ...");
  const auto* url = msg ? msg->GetBody<mt::TString>(0) : nullptr;
  uint32_t result = 0;
  if (!url || !ValueOf(msg, 1, &result)) return 0;
  const size_t n = std::min(url->value().size(), kVodPlayUrlMax);
  (void)PostMsgToObserver(kEvPlay, &result, n ? url->value().data() : nullptr, sizeof result, uint32_t(n));
  return 1;
}

uint32_t IMtVod::OnVodStatus_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnVodStatus_Ntf] ...");
  const auto* body = msg ? msg->GetBody<mt::TVodPlayInfo>(0) : nullptr;
  if (!body) return 0;
  TVodPlayInfo_Api copy;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tVodPlayInfo, 0, sizeof m_tVodPlayInfo);
    (void)Pb2Api_VodStatus(body, &m_tVodPlayInfo);
    copy = m_tVodPlayInfo;
  }
  (void)PostMsgToObserver(kEvStatus, &copy, nullptr, sizeof copy, 0);
  return 1;
}

// The running programmes; the only one of a list of one is also the
// current play information.
uint32_t IMtVod::OnGetRunVodInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnGetRunVodInfo_Rsp] ...");
  const auto* body = msg ? msg->GetBody<mt::TMultiVodPlayInfo>(0) : nullptr;
  if (!body) return 0;
  auto copy = std::make_unique<TMultiVodPlayInfo_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tMultiVodPlayInfo, 0, sizeof m_tMultiVodPlayInfo);
    (void)Pb2Api_TMultiVodPlayInfo(body, &m_tMultiVodPlayInfo);
    if (m_tMultiVodPlayInfo.byVodInfoNum == 1) m_tVodPlayInfo = m_tMultiVodPlayInfo.atVodInfo[0];
    *copy = m_tMultiVodPlayInfo;
  }
  (void)PostMsgToObserver(kEvRunVodInfo, copy.get(), nullptr, sizeof *copy, 0);
  return 1;
}

// The programme's id, then the programme; body 1 must be there (not read).
uint32_t IMtVod::OnGetVodInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnGetVodInfo_Rsp] ...");
  TVodPlayInfo_Api info;
  if (!mtvc::ApiBodyOf<mt::TVodPlayInfo>(msg, 0, Pb2Api_VodStatus, &info) || !msg->GetBody(1)) return 0;
  return PostIdAndRecord(*this, kEvVodInfo, info.dwVodId, info);
}

// The programme's end: both values posted, then the whole cache zeroed.
uint32_t IMtVod::OnVodStopped_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnVodStopped_Ntf] ...");
  uint32_t first = 0, second = 0;
  if (!ValueOf(msg, 0, &first) || !ValueOf(msg, 1, &second)) return 0;
  (void)PostMsgToObserver(kEvStopped, &first, &second, sizeof first, sizeof second);
  ResetMemberState();
  return 1;
}

// A stream's start or end: the value of body 2, then bodies 0 and 1 as
// TMTVodStream_Api.
uint32_t IMtVod::OnStartPlayVodStream_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnStartPlayVodStream_Ntf] ...");
  TMTVodStream_Api stream;
  std::memset(&stream, 0, sizeof stream);
  uint32_t third = 0;
  if (!ValueOf(msg, 0, &stream.dwFirst) || !ValueOf(msg, 1, &stream.dwSecond) || !ValueOf(msg, 2, &third)) return 0;
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_VODStreamOver_Ntf ? kEvStreamOver : kEvStreamPlay;
  (void)PostMsgToObserver(event, &third, &stream, sizeof third, sizeof stream);
  return 1;
}

uint32_t IMtVod::OnVodStreamStatus_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnVodStreamStatus_Ntf] ...");
  TStreamInfo_Api info;
  if (!mtvc::ApiBodyOf<mt::TStreamInfo>(msg, 0, Pb2Api_VodStreamStatus, &info)) return 0;
  return PostIdAndRecord(*this, kEvStreamStatus, info.dwStreamId, info);
}

uint32_t IMtVod::OnGetVodStreamInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kVodSource, __LINE__, kVodModule, "[CMtVod::OnGetVodStreamInfo_Rsp] ...");
  TMTVodStreamInfo_Api info;
  std::memset(&info, 0, sizeof info);
  if (!mtvc::ApiBodyOf<mt::TStreamInfo>(msg, 0, Pb2Api_VodStreamStatus, &info.tStreamInfo)) return 0;
  info.dwStreamId = info.tStreamInfo.dwStreamId;
  return PostIdAndRecord(*this, kEvStreamInfo, info.dwStreamId, info);
}

// ---- entry functions written by hand ------------------------------------------------

// The cache readers: 1 (out memory untouched) for no session, no object or
// no out memory; else 0 and the copy.
uint32_t ZrtMt_GetVodPlayInfo(TVodPlayInfo_Api* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtVod> o(dwSessionId, IID_IMtVod);
  if (!o) return 1;
  *a0 = o->GetVodPlayInfo();
  return 0;
}

uint32_t ZrtMt_GetRunVodInfo(TMultiVodPlayInfo_Api* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtVod> o(dwSessionId, IID_IMtVod);
  if (!o) return 1;
  *a0 = o->GetRunVodInfo();
  return 0;
}
