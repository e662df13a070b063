// The local address book object: its constructor for the package's factory
// and the two search handlers, whose first datum is the keyword of the
// answer (cut to 64 bytes, its length with the zero) and whose second is a
// page of groups and contacts. The other requests and handlers are rows of
// tables/cm/commands_local.tsv and handlers_local.tsv.

#include "mtcmlocalcontact.h"

#include <cstring>
#include <memory>
#include <string>

#include "mtcm_factory.h"
#include "mtpackage_bodies.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcontacts.pb.h"

namespace {

constexpr char kLocalSource[] = "mtcmlocalcontact";
constexpr char kLocalModule[] = "MDL_MTAPI_CM";

// A keyword as the events carry it: at most kKeywordMax bytes of the text
// (up to an embedded zero) and a zero.
std::string EventKeyword(const mt::TString& text) {
  return mtpkg::BodyTextCut(text, CMtLocalContactBase::kKeywordMax);
}

void LogKeyword(const std::string& keyword) {
  mtLogInfo(kLocalSource, __LINE__, kLocalModule, "[CMtLocalContact::OnAddrBookSearch_Rsp]: achStr = %s", keyword.c_str());
}

}  // namespace

IMtApiIF* NewCmLocalContact(void*) { return new CMtLocalContact; }

uint32_t CMtLocalContactBase::OnAddrBookSearch_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kLocalSource, __LINE__, kLocalModule, "[CMtLocalContact::OnAddrBookSearch_Rsp]: Begin");
  const auto* text = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  const auto* groups = msg != nullptr ? msg->GetBody<mt::TAddrBookGroupList>(1) : nullptr;
  const auto* rosters = msg != nullptr ? msg->GetBody<mt::TAddrBookRosterList>(2) : nullptr;
  if (text == nullptr || groups == nullptr || rosters == nullptr) return 0;
  auto page = std::make_unique<TMtAddrBookGroupAndRosterList_Api>();
  std::memset(page.get(), 0, sizeof *page);
  (void)Pb2Api_TMtAddrBookGroupList(groups, &page->tGroupList);
  (void)Pb2Api_TMtAddrBookRosterList(rosters, &page->tRosterList);
  mtLogInfo(kLocalSource, __LINE__, kLocalModule,
            "[CMtLocalContact::OnAddrBookSearch_Rsp]: tGroupAndRosterList.tGroupList.byCnt = %d, "
            "tGroupAndRosterList.tRosterList.byCnt = %d",
            int(page->tGroupList.byCnt), int(page->tRosterList.byCnt));
  const std::string keyword = EventKeyword(*text);
  LogKeyword(keyword);
  (void)PostMsgToObserver(kCmEvAddrBookSearchRsp, keyword.c_str(), page.get(), uint32_t(keyword.size() + 1),
                          uint32_t(sizeof *page));
  return 1;
}

uint32_t CMtLocalContactBase::OnAddrBookSearchFin_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kLocalSource, __LINE__, kLocalModule, "[CMtLocalContact::OnAddrBookSearchFin_Rsp]: Begin");
  const auto* text = msg != nullptr ? msg->GetBody<mt::TString>(0) : nullptr;
  if (text == nullptr) return 0;
  const std::string keyword = EventKeyword(*text);
  LogKeyword(keyword);
  (void)PostMsgToObserver(kCmEvAddrBookSearchFin, keyword.c_str(), nullptr, uint32_t(keyword.size() + 1), 0);
  return 1;
}
