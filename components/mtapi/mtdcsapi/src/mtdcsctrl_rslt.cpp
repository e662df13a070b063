// IMtDcsCtrl: the hand-written results and notifications (the table-driven
// ones are rows of tables/dcs/handlers_rslt.tsv): the login's token, the
// current conference, the answers of two payloads (the second only on
// success, or always as for a board), the handlers shared by several names
// (each picks its event by the exact name of the message) and those that
// post although a body is missing.
//
// A body the handler needs that is missing (or of another record) posts
// nothing, changes nothing and answers 0; a posted event answers 1. The
// records of several tens of kilobytes (user and board lists) are made on
// the heap, zeroed, per message.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "apiconv_util.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structdcs.h"
#include "mtdcsctrl.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"
#include "zur/log.h"

namespace {

constexpr const char* kDcsRsltMdl = "MDL_MTAPI_DCS";

constexpr uint32_t kEvLoginSrv = 8032;
constexpr uint32_t kEvLogout = 8033;
constexpr uint32_t kEvCreateConf = 8034;
constexpr uint32_t kEvGetConfInfoNtf = 8036;
constexpr uint32_t kEvGetConfAddr = 8037;
constexpr uint32_t kEvQuitConf = 8038;
constexpr uint32_t kEvReleaseConf = 8039;
constexpr uint32_t kEvSetConfInfo = 8042;
constexpr uint32_t kEvGetUserList = 8047;
constexpr uint32_t kEvNewWhiteBoard = 8048;
constexpr uint32_t kEvGetAllWhiteBoard = 8051;
constexpr uint32_t kEvGetWhiteBoard = 8052;
constexpr uint32_t kEvGetCurWhiteBoard = 8053;
constexpr uint32_t kEvSwitch = 8054;
constexpr uint32_t kEvReleaseConfNtf = 8057;
constexpr uint32_t kEvUpdateConfInfo = 8060;
constexpr uint32_t kEvDelWhiteBoardNtf = 8063;
constexpr uint32_t kEvDelAllWhiteBoardNtf = 8064;
constexpr uint32_t kEvLoginResult = 8115;
constexpr uint32_t kEvConfResult = 8116;
constexpr uint32_t kEvDownloadImage = 8117;
constexpr uint32_t kEvUploadImage = 8120;

template <class T>
std::unique_ptr<T> Zeroed() {
  return std::make_unique<T>();  // value-initialized: every byte zero
}

// The answer of a result whose second record comes only on success: the
// result, then the record (absent otherwise). 0 when a body it needs is
// missing.
template <class Res, class ResApi, class Rec, class RecApi>
uint32_t PostResultAndRecord(const IMtObject& obj, CMtMsg* msg, uint32_t event, int (*resConv)(const Res*, ResApi*),
                             int (*recConv)(const Rec*, RecApi*), bool alwaysBoth) {
  const auto* res = msg != nullptr ? msg->GetBody<Res>(0) : nullptr;
  if (res == nullptr) return 0;
  ResApi result{};
  (void)resConv(res, &result);
  const bool success = result.bSuccess != 0;
  const Rec* rec = success ? msg->GetBody<Rec>(1) : nullptr;
  if (success && rec == nullptr) return 0;
  auto record = Zeroed<RecApi>();
  if (rec != nullptr) (void)recConv(rec, record.get());
  if (success || alwaysBoth)
    (void)obj.PostMsgToObserver(event, &result, record.get(), sizeof result, sizeof(RecApi));
  else
    (void)obj.PostMsgToObserver(event, &result, nullptr, sizeof result, 0);
  return 1;
}

}  // namespace

// ---- login and conferences ------------------------------------------------------------

// The token is the second body's text on a successful answer; a failed
// answer clears it. A successful answer without its text keeps the token
// and answers 0. The token is never written to a log.
uint32_t IMtDcsCtrl::OnDcsLoginSrvRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* res = msg != nullptr ? msg->GetBody<mt::TMTDCSResult>(0) : nullptr;
  if (res == nullptr) return 0;
  TDCSResult_Api result{};
  (void)Pb2Api_DcsGetConfAddrRsp(res, &result);
  (void)PostMsgToObserver(kEvLoginSrv, &result, nullptr, sizeof result, 0);
  if (result.bSuccess == 0) {
    ClearAccountToken();
    return 1;
  }
  const auto* token = msg->GetBody<mt::TString>(1);
  if (token == nullptr) return 0;
  SetAccountToken(token->value());
  return 1;
}

// The logout's answer ends the login: the token goes with it.
uint32_t IMtDcsCtrl::OnDcsLogoutRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* res = msg != nullptr ? msg->GetBody<mt::TMTDCSResult>(0) : nullptr;
  if (res == nullptr) return 0;
  TDCSResult_Api result{};
  (void)Pb2Api_DcsGetConfAddrRsp(res, &result);
  ClearAccountToken();
  (void)PostMsgToObserver(kEvLogout, &result, nullptr, sizeof result, 0);
  return 1;
}

// The record replaces the current conference, a failed one too.
uint32_t IMtDcsCtrl::OnDcsCreateConfRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TDCSCreateConfResult>(0) : nullptr;
  if (rec == nullptr) return 0;
  TDCSCreateConfResult_Api conf{};
  (void)Pb2Api_TDCSCreateConfResult(rec, &conf);
  SetCurrentConf(&conf);
  (void)PostMsgToObserver(kEvCreateConf, &conf, nullptr, sizeof conf, 0);
  return 1;
}

// The conference and the user's own E.164; the current conference stays.
uint32_t IMtDcsCtrl::OnDcsGetConfInfoNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TDCSCreateConfResult>(0) : nullptr;
  const auto* own = msg != nullptr ? msg->GetBody<mt::TString>(1) : nullptr;
  if (rec == nullptr || own == nullptr) return 0;
  TDCSCreateConfResult_Api conf{};
  (void)Pb2Api_TDCSCreateConfResult(rec, &conf);
  char e164[65];
  apiconv::CopyText(e164, sizeof e164, own->value());
  (void)PostMsgToObserver(kEvGetConfInfoNtf, &conf, e164, sizeof conf, sizeof e164);
  return 1;
}

uint32_t IMtDcsCtrl::OnDcsGetConfAddrRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kDcsRsltMdl, "[CMtDcsCtrl::OnDcsGetConfAddrRsp]");
  const auto* res = msg != nullptr ? msg->GetBody<mt::TMTDCSResult>(0) : nullptr;
  if (res == nullptr) return 0;
  TDCSResult_Api result{};
  (void)Pb2Api_DcsGetConfAddrRsp(res, &result);
  if (result.bSuccess == 0) {
    (void)PostMsgToObserver(kEvGetConfAddr, &result, nullptr, sizeof result, 0);
    return 1;
  }
  const auto* rec = msg->GetBody<mt::TDCSConfAddr>(1);
  if (rec == nullptr) return 0;
  MT_LOG_INFO(kDcsRsltMdl, "[CMtDcsCtrl::OnDcsGetConfAddrRsp]mt::TDCSConfAddr[%s]",
              DescribeRecord(*rec, {.single_line = true}).c_str());
  TDCSConfAddr_Api addr{};
  (void)Pb2Api_TDCSConfAddr(rec, &addr);
  (void)PostMsgToObserver(kEvGetConfAddr, &result, &addr, sizeof result, sizeof addr);
  return 1;
}

// The quit and the release answers (8038 for the quit, 8039 otherwise) both
// empty the current conference.
uint32_t IMtDcsCtrl::OnDcsQuitConfRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* res = msg != nullptr ? msg->GetBody<mt::TMTDCSResult>(0) : nullptr;
  if (res == nullptr) return 0;
  TDCSResult_Api result{};
  (void)Pb2Api_DcsGetConfAddrRsp(res, &result);
  SetCurrentConf(nullptr);
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_DCS_QuitConf_Rsp ? kEvQuitConf : kEvReleaseConf;
  (void)PostMsgToObserver(event, &result, nullptr, sizeof result, 0);
  return 1;
}

// ---- members and operators ------------------------------------------------------------

uint32_t IMtDcsCtrl::OnDcsSetConfInfoRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TDCSSetConfInfoResult>(0) : nullptr;
  if (rec == nullptr) return 0;
  TDCSSetConfInfoResult_Api info{};
  (void)Pb2Api_TDCSSetConfInfoResult(rec, &info);
  SetCurrentConfMode(info.emConfmode);
  MT_LOG_INFO(kDcsRsltMdl, "[CMtDcsCtrl::OnDcsSetConfInfoRsp]emConfMode[%d]", int(info.emConfmode));
  (void)PostMsgToObserver(kEvSetConfInfo, &info, nullptr, sizeof info, 0);
  return 1;
}

uint32_t IMtDcsCtrl::OnDcsGetUserListRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return PostResultAndRecord(*this, msg, kEvGetUserList, &Pb2Api_DcsGetConfAddrRsp, &Pb2Api_TDCSGetUserList, false);
}

// ---- boards ----------------------------------------------------------------------------

uint32_t IMtDcsCtrl::OnDcsNewWhiteBoardRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return PostResultAndRecord(*this, msg, kEvNewWhiteBoard, &Pb2Api_DcsItem, &Pb2Api_DcsItem_2, false);
}

uint32_t IMtDcsCtrl::OnDcsGetAllWhiteBoardRsp(CMtMsg* msg, uint32_t, uint32_t) {
  return PostResultAndRecord(*this, msg, kEvGetAllWhiteBoard, &Pb2Api_DcsGetConfAddrRsp, &Pb2Api_TDCSGetAllBoard,
                             false);
}

// One board's answers: 8052 for a board asked by id, 8054 for the switch,
// 8053 for the current board; always with the board record (zero unless
// the answer succeeded).
uint32_t IMtDcsCtrl::OnDcsGetWhiteBoardRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  const std::string& name = msg->GetMsgId();
  const uint32_t event = name == ev::Ev_MT_BLL_DCS_GetWhiteBoard_Rsp ? kEvGetWhiteBoard
                         : name == ev::Ev_MT_BLL_DCS_Switch_Rsp     ? kEvSwitch
                                                                    : kEvGetCurWhiteBoard;
  return PostResultAndRecord(*this, msg, event, &Pb2Api_DcsItem, &Pb2Api_DcsItem_2, true);
}

// ---- the conference's notifications ------------------------------------------------------

// The released conference's E.164; a missing text is an empty one.
uint32_t IMtDcsCtrl::OnDcsReleaseConfNtf(CMtMsg* msg, uint32_t, uint32_t) {
  char e164[65] = {};
  if (const auto* text = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr) {
    apiconv::CopyText(e164, sizeof e164, text->value());
  }
  (void)PostMsgToObserver(kEvReleaseConfNtf, e164, nullptr, sizeof e164, 0);
  return 1;
}

uint32_t IMtDcsCtrl::OnDcsUpdateConfInfoNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* rec = msg != nullptr ? msg->GetBody<mt::TDCSConfInfo>(0) : nullptr;
  if (rec == nullptr) return 0;
  TDCSConfInfo_Api info{};
  (void)Pb2Api_TDCSConfInfo(rec, &info);
  SetCurrentConfMode(info.emConfmode);
  MT_LOG_INFO(kDcsRsltMdl, "[CMtDcsCtrl::OnDcsUpdateConfInfoNtf]emConfMode[%d]", int(info.emConfmode));
  (void)PostMsgToObserver(kEvUpdateConfInfo, &info, nullptr, sizeof info, 0);
  return 1;
}

// The deleted board: the conference, the tab id and the sender, three texts.
uint32_t IMtDcsCtrl::OnDcsDelWhiteBoardNtf(CMtMsg* msg, uint32_t, uint32_t) {
  ZurPrintf(1, 0, "[CMtDcsCtrl::OnDcsDelWhiteBoardNtf]...\n");
  const auto* conf = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  const auto* tab = msg != nullptr ? msg->GetBody<mt::TString>(1) : nullptr;
  const auto* from = msg != nullptr ? msg->GetBody<mt::TString>(2) : nullptr;
  if (conf == nullptr || tab == nullptr || from == nullptr) return 0;
  TDCSDelWhiteBoardInfo_Api info;
  apiconv::CopyText(info.achConfe164, sizeof info.achConfe164, conf->value());
  apiconv::CopyText(info.achTabid, sizeof info.achTabid, tab->value());
  apiconv::CopyText(info.achFrome164, sizeof info.achFrome164, from->value());
  (void)PostMsgToObserver(kEvDelWhiteBoardNtf, &info, nullptr, sizeof info, 0);
  ZurPrintf(1, 0, "[CMtDcsCtrl::OnDcsDelWhiteBoardNtf]...return\n");
  return 1;
}

// Every board deleted: the conference and the sender; the tab id is empty.
uint32_t IMtDcsCtrl::OnDcsDelAllWhiteBoardNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* conf = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  const auto* from = msg != nullptr ? msg->GetBody<mt::TString>(1) : nullptr;
  if (conf == nullptr || from == nullptr) return 0;
  TDCSDelWhiteBoardInfo_Api info;
  apiconv::CopyText(info.achConfe164, sizeof info.achConfe164, conf->value());
  std::memset(info.achTabid, 0, sizeof info.achTabid);
  apiconv::CopyText(info.achFrome164, sizeof info.achFrome164, from->value());
  (void)PostMsgToObserver(kEvDelAllWhiteBoardNtf, &info, nullptr, sizeof info, 0);
  return 1;
}

// ---- connections and pictures -------------------------------------------------------------

// The connection results (8115 for the login's, 8116 for the
// conference's) are posted also without a body, all zero then.
uint32_t IMtDcsCtrl::OnDcsConnectResultNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  TDCSConnectResult_Api result{};
  if (const auto* rec = msg->GetBody<mt::TDCSConnectResult>(0)) (void)Pb2Api_TDCSConnectResult(rec, &result);
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_DCS_LoginResult_Ntf ? kEvLoginResult : kEvConfResult;
  (void)PostMsgToObserver(event, &result, nullptr, sizeof result, 0);
  return 1;
}

// A picture's answer (8120 for the upload, 8117 otherwise): the result and
// the picture, both needed.
uint32_t IMtDcsCtrl::OnDcsImageRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* res = msg != nullptr ? msg->GetBody<mt::TMTDCSResult>(0) : nullptr;
  const auto* url = msg != nullptr ? msg->GetBody<mt::TDCSImageUrl>(1) : nullptr;
  if (res == nullptr || url == nullptr) return 0;
  TDCSResult_Api result{};
  (void)Pb2Api_DcsGetConfAddrRsp(res, &result);
  TDCSImageUrl_Api image{};
  (void)Pb2Api_DcsItem_5(url, &image);
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_DCS_UploadImage_Rsp ? kEvUploadImage : kEvDownloadImage;
  (void)PostMsgToObserver(event, &result, &image, sizeof result, sizeof image);
  return 1;
}
