// The call-record object: its constructor for the package's factory, the
// requests that carry a call record, the key-word and search answers, and
// the flat search entry (it logs the page size first). The other requests,
// handlers and entries are rows of tables/cm/*_record.tsv.
//
// A call record or a search travels only whole: a search type outside 0-2
// or an enumerated field (record type, call type, conference mode, address
// type) outside its enumeration would leave the record half filled, so the
// request is refused (1, a WARN line, nothing posted).

#include "mtcmcallrecord.h"

#include <cstring>
#include <memory>
#include <string>

#include "mtapi/mtapi_cm_entries.h"
#include "mtcm_factory.h"
#include "mtcm_objref.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpackage_bodies.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"

namespace {

constexpr char kRecordSource[] = "mtcmcallrecord";
constexpr char kRecordModule[] = "MDL_MTAPI_CM";

// A search key as the events carry it: at most kSearchKeyMax bytes of the
// text (up to an embedded zero).
std::string EventKey(const mt::TString& text) { return mtpkg::BodyTextCut(text, CMtCallRecordBase::kSearchKeyMax); }

// The 6036 payload's second part: the search, then the page.
struct KeyWordPage {
  TMTRecordSearch_Api search;
  TMTCallRecordList_Api list;
};
static_assert(sizeof(KeyWordPage) == sizeof(TMTRecordSearch_Api) + sizeof(TMTCallRecordList_Api),
              "the page follows the search directly");

// The body of an insert or modify request: false (a WARN line naming the
// request) when the record is missing or does not convert whole.
bool RecordBody(const TMTCallRecord_Api* a0, mt::TMTCallRecord* record, const char* request) {
  if (a0 != nullptr && Api2Pb_TMTCallRecord(a0, record) != 0) return true;
  mtLogWarn(kRecordModule, "[CMtCallRecord::%s] the call record is missing or out of range, not sent", request);
  return false;
}

}  // namespace

IMtApiIF* NewCmCallRecord(void*) { return new CMtCallRecord; }

// ---- requests ------------------------------------------------------------------

uint32_t CMtCallRecordBase::RecordInsertReq(const TMTCallRecord_Api* a0) {
  mt::TMTCallRecord record;
  if (!RecordBody(a0, &record, "RecordInsertReq")) return 1;
  return PostBodies(ev::Ev_MT_BLL_RecordInsert_Req, &record);
}

uint32_t CMtCallRecordBase::RecordModifyReq(const TMTCallRecord_Api* a0) {
  mt::TMTCallRecord record;
  if (!RecordBody(a0, &record, "RecordModifyReq")) return 1;
  return PostBodies(ev::Ev_MT_BLL_RecordModify_Req, &record);
}

uint32_t CMtCallRecordBase::RecordGetInfoByKeyWordReq(const TMTRecordSearch_Api* a0, uint32_t a1) {
  mt::TMTRecordSearch search;
  if (a0 == nullptr || Api2Pb_TMTRecordSearch(a0, &search) == 0) {
    mtLogWarn(kRecordModule, "[CMtCallRecord::RecordGetInfoByKeyWordReq] the search is missing or out of range, not sent");
    return 1;
  }
  const mt::TU32 page = mtpkg::U32Body(a1);
  return PostBodies(ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Req, &search, &page);
}

// ---- answers -------------------------------------------------------------------

uint32_t CMtCallRecordBase::OnRecordGetInfoByKeyWord_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  if (msg->GetMsgId() == ev::Ev_MT_BLL_RecordGetInfoByKeyWord_Fin_Rsp) {
    (void)PostMsgToObserver(kCmEvRecordByKeyWordFin, nullptr, nullptr, 0, 0);
    return 1;
  }
  const auto* err = msg->GetBody<mt::TMTRecordErrInfo>(0);
  const auto* search = msg->GetBody<mt::TMTRecordSearch>(1);
  const auto* list = msg->GetBody<mt::TMTCallRecordList>(2);
  if (err == nullptr || search == nullptr || list == nullptr) return 0;
  TMTRecordErrInfo_Api code{};
  (void)Pb2Api_RecordGetInfoByKeyWord(err, &code);
  auto page = std::make_unique<KeyWordPage>();
  std::memset(page.get(), 0, sizeof *page);
  (void)Pb2Api_TMTRecordSearch(search, &page->search);
  (void)Pb2Api_RecordGetInfoByKeyWord_2(list, &page->list);
  (void)PostMsgToObserver(kCmEvRecordByKeyWordRsp, &code, page.get(), uint32_t(sizeof code), uint32_t(sizeof *page));
  return 1;
}

uint32_t CMtCallRecordBase::OnRecordSearch_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* text = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  const auto* list = msg != nullptr ? msg->GetBody<mt::TMTCallRecordList>(1) : nullptr;
  if (text == nullptr || list == nullptr) return 0;
  auto page = std::make_unique<TMTCallRecordList_Api>();
  std::memset(page.get(), 0, sizeof *page);
  (void)Pb2Api_RecordGetInfoByKeyWord_2(list, page.get());
  mtLogInfo(kRecordSource, __LINE__, kRecordModule, "[CMtCallRecord::OnRecordSearch_Rsp]: TMTCallRecordList_Api Num = %d ",
            int(page->byRecordNum));
  const std::string key = EventKey(*text);
  (void)PostMsgToObserver(kCmEvRecordSearchRsp, key.c_str(), page.get(), uint32_t(key.size() + 1),
                          uint32_t(sizeof *page));
  return 1;
}

uint32_t CMtCallRecordBase::OnRecordSearchFin_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* text = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  if (text == nullptr) return 0;
  const std::string key = EventKey(*text);
  (void)PostMsgToObserver(kCmEvRecordSearchFin, key.c_str(), nullptr, uint32_t(key.size() + 1), 0);
  return 1;
}

// ---- the flat search entry -----------------------------------------------------

uint32_t ZrtMt_RecordSearchReq(const char* a0, uint32_t a1, uint32_t dwSessionId) {
  mtLogInfo(kRecordSource, __LINE__, kRecordModule, "[ZrtMt_RecordSearchReq]: dwNum = %d ", int(a1));
  MtCmObjRef<CMtCallRecordBase> o(dwSessionId, IID_IMtCallRecord);
  return o ? o->RecordSearchReq(a0, a1) : 1;
}
