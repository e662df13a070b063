// COrganizationCtrl: the events that are no plain table row
// (tables/events_contact.tsv holds the rest). The handlers copy what they box
// inside the call: the API's buffers live only that long.

#include <algorithm>
#include <cstring>
#include <memory>

#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/organizationctrl.h"

#include "eventbufreader.h"

using mtc::platform::UserInfo;

// Named, not anonymous: the library compiles in unity batches.
namespace orgev {

// The group text of 6121: at most 128 characters and their terminator.
constexpr size_t kGroupTextBytes = 129;
constexpr char kGroupTextKey[] = "NSString";

}  // namespace orgev

// 6080: the API's event buffer holds the result record and then the first
// department, packed from the read position on (0 as the API posts it).
// Each is taken whole, and only when it lies within the buffer's data; what
// is not there stays zero. The read position advances in the API's buffer.
uint32_t COrganizationCtrl::OnRestGetDepartmentAllUserRsp(const MtApiEvent& ev) {
  TRestErrorInfo_Api rest;
  std::memset(&rest, 0, sizeof rest);
  TMTWbParse_Quor_Department_Api dept;
  std::memset(&dept, 0, sizeof dept);
  mtc::ctrl::EventBufReader buf(ev);
  if (buf.Take(&rest, sizeof rest)) buf.Take(&dept, sizeof dept);
  auto info = UserInfo::make();
  info->set("TRestErrorInfo_Api", Item("TRestErrorInfo_Api", &rest, sizeof rest));
  info->set("TMTWbParse_Quor_Department_Api", Item("TMTWbParse_Quor_Department_Api", &dept, sizeof dept));
  // The user list is large: boxed straight from the API's record, once.
  info->set("TMTWbParse_Quor_departmentUsers_Api",
            ReadBox(ev, true, sizeof(TMTWbParse_Quor_departmentUsers_Api), "TMTWbParse_Quor_departmentUsers_Api"));
  Post(ev.dwEventId, std::move(info), m_organizationSerialQueue);
  return 1;
}

// 6121: the group text as its bytes up to the terminator (at most 128, never
// past what was delivered), zero-filled: a text that is no valid UTF-8 (cut
// inside a character) arrives as it is, beside the result record.
uint32_t COrganizationCtrl::OnRestGetGroupRsp(const MtApiEvent& ev) {
  char text[orgev::kGroupTextBytes];
  std::memset(text, 0, sizeof text);
  if (ev.pData2 != nullptr) {
    const char* src = static_cast<const char*>(ev.pData2);
    const size_t bound = std::min<size_t>(ev.dwLen2, orgev::kGroupTextBytes - 1);
    std::memcpy(text, src, strnlen(src, bound));
  }
  auto info = UserInfo::make();
  info->set("TRestErrorInfo_Api", ReadBox(ev, false, sizeof(TRestErrorInfo_Api), "TRestErrorInfo_Api"));
  info->set(orgev::kGroupTextKey, Item(orgev::kGroupTextKey, text, sizeof text));
  Post(ev.dwEventId, std::move(info), NewConcurrentQueue());
  return 1;
}
