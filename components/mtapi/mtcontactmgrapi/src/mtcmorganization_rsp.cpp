// IMtOrganazation: the answers written by hand (the others are result rows
// of tables/cm/handlers_org.tsv): the u64 department version, the
// department-all-user pages, the two user counts, the address-book page with
// its total and the group text.
//
// Each takes its error record from body 0 (missing: no event, 0) and its
// payload from body 1 only when the error id is 1000 (missing then: no
// event); a failed answer posts its error with an all-zero payload, so that
// the observer always learns the outcome.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "mtapi/apiconv_erased.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi_result_rows.h"
#include "mtcmorganization.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

// The first payload of every REST answer the desktop's adapters read.
static_assert(sizeof(TRestErrorInfo_Api) == 292);

namespace {

constexpr uint32_t kEvDepartmentVersion = 6070;
constexpr uint32_t kEvDepartmentAllUser = 6080;
constexpr uint32_t kEvDepartmentAllUserFin = 6081;
constexpr uint32_t kEvAddressBookPage = 6112;
constexpr uint32_t kEvGroup = 6121;
// The group text's longest form, without its zero.
constexpr size_t kGroupTextMax = 128;

// The two user counts: one handler, the event by the message's name: 6120
// for the group count's, 6090 (the row kUserCountOther) for any other.
constexpr uint32_t kUserCountOther = 1;
const MtResultRow kUserCountRows[] = {
    {ev::Ev_MT_BLL_RestGetGroupAllDepartmentUserCount_Rsp, MtRsltKind::kError,
     {MtRsltDt::kError, 0, nullptr, nullptr}, {MtRsltDt::kU32, 4, nullptr, "mt.TU32"}, 6120},
    {ev::Ev_MT_BLL_RestGetCompanyEmployeeCount_Rsp, MtRsltKind::kError, {MtRsltDt::kError, 0, nullptr, nullptr},
     {MtRsltDt::kU32, 4, nullptr, "mt.TU32"}, 6090},
};

// The packed first buffer of 6080: the error record, then the first
// department, each whole.
struct DepartmentAllUserHead {
  TRestErrorInfo_Api error;
  TMTWbParse_Quor_Department_Api department;
};
static_assert(sizeof(TRestErrorInfo_Api) + sizeof(TMTWbParse_Quor_Department_Api) == 1532,
              "the adapters read the department at byte 292");

// The 6112 payload: the platform's total of address books, then the page.
struct AddressBookPage {
  uint32_t total;
  TMTAddressBooks_Api books;
};

}  // namespace

uint32_t IMtOrganazation::OnRestGetDepartmentVersion_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TRestErrorInfo_Api error{};
  if (!mtrslt::Error(msg, &error)) return 0;
  uint64_t version = 0;
  if (error.dwErrorid == mtrslt::kSuccess) {
    const auto* v = msg->GetBody<mt::TU64>(1);
    if (v == nullptr) return 0;
    version = v->value();
  }
  (void)PostMsgToObserver(kEvDepartmentVersion, &error, &version, sizeof error, sizeof version);
  return 1;
}

// 6080: the first buffer an event buffer (used length the two records, read
// position 0) of the error record and the first department of body 2; the
// second the users of body 1. The _Fin_Rsp: 6081 without data.
uint32_t IMtOrganazation::GetDepartmentAllUserRsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg == nullptr) return 0;
  if (msg->GetMsgId() == ev::Ev_MT_BLL_RestGetDepartmentAllUser_Fin_Rsp) {
    (void)PostMsgToObserver(kEvDepartmentAllUserFin, nullptr, nullptr, 0, 0);
    return 1;
  }
  if (msg->GetMsgId() != ev::Ev_MT_BLL_RestGetDepartmentAllUser_Rsp) return 1;
  mtrslt::HeapStruct<TMtApiMsgBuf> buf;
  mtrslt::HeapStruct<TMTWbParse_Quor_departmentUsers_Api> users;
  mtrslt::HeapStruct<TMTWbParse_Quor_Departments_Api> depts;
  if (!buf || !users || !depts) return 0;
  DepartmentAllUserHead head{};
  if (!mtrslt::Error(msg, &head.error)) return 0;
  if (head.error.dwErrorid == mtrslt::kSuccess) {
    const auto* u = msg->GetBody<mt::TMTWbParse_Quor_departmentUsers>(1);
    if (u == nullptr) return 0;
    mtLogDebug(mtrslt::kModule, "[GetDepartmentAllUserRsp] ptUsers=%s",
               mtrslt::Describe(*u).c_str());
    (void)apierased::Pb2Api_DepartmentAll(u, users.get());
    const auto* d = msg->GetBody<mt::TMTWbParse_Quor_Departments>(2);
    if (d == nullptr) return 0;
    mtLogDebug(mtrslt::kModule, "[GetDepartmentAllUserRsp] ptDepts=%s",
               mtrslt::Describe(*d).c_str());
    (void)apierased::Pb2Api_DepartmentCompany(d, depts.get());
    head.department = depts->atDepartment[0];
  }
  std::memcpy(buf->abyData, &head, sizeof head);
  buf->wLen = uint16_t(sizeof head);
  buf->wPos = 0;
  (void)PostMsgToObserver(kEvDepartmentAllUser, buf.get(), users.get(), buf->wLen, sizeof(TMTWbParse_Quor_departmentUsers_Api));
  return 1;
}

uint32_t IMtOrganazation::OnRestGetUserCount_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return MtResultPostByName(*this, kUserCountRows, uint32_t(std::size(kUserCountRows)), kUserCountOther, msg);
}

// 6112: body 0 must be the error record and, on success, body 1 the address
// books; the payload is the platform's total (its own count, not cut), then
// the listed books (at most 20).
uint32_t IMtOrganazation::OnRestGetUserDomainAddressBookForPage_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  if (mtrslt::Body(msg, 0, "mt.TRestErrorInfo") == nullptr) return 0;
  TRestErrorInfo_Api error{};
  if (!mtrslt::Error(msg, &error)) return 0;
  mtrslt::HeapStruct<AddressBookPage> page;
  if (!page) return 0;
  if (error.dwErrorid == mtrslt::kSuccess) {
    const auto* books = static_cast<const mt::TMTAddressBooks*>(mtrslt::Body(msg, 1, "mt.TMTAddressBooks"));
    if (books == nullptr) return 0;
    page->total = books->addressnum();
    (void)apierased::Pb2Api_TMTAddressBooks(books, &page->books);
  }
  (void)PostMsgToObserver(kEvAddressBookPage, &error, page.get(), sizeof error, sizeof(AddressBookPage));
  return 1;
}

// 6121: the group text (at most 128 bytes) and its zero; a failed answer or
// an empty text is one zero byte.
uint32_t IMtOrganazation::OnRestGetGroup_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TRestErrorInfo_Api error{};
  if (!mtrslt::Error(msg, &error)) return 0;
  std::string text;
  if (error.dwErrorid == mtrslt::kSuccess) {
    const auto* s = msg->GetBody<mt::TString>(1);
    if (s == nullptr) return 0;
    text.assign(s->value(), 0, std::min(s->value().size(), kGroupTextMax));
  }
  (void)PostMsgToObserver(kEvGroup, &error, text.c_str(), sizeof error, uint32_t(text.size() + 1));
  return 1;
}
