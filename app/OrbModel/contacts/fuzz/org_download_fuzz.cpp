// The organization download's answers as the organization model reads them:
// any bytes as a page of any of its events (public groups, their users, user
// domains, a domain's departments, a domain's users, a department with its
// users), a single answer (the group's name, a count) or an end, with any
// count, handled while a download runs.
//
// Input: byte 0 picks the event, byte 1 whether the answer is a success,
// bytes 2-5 the page's count (little-endian); the rest fills the record (cut
// to its size, the remainder zero).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_records.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/dispatch.h"
#include "mtc/platform/notification.h"
#include "orb/contacts/organizationmodel.h"
#include "zurtest/task_stack.h"

// The organization pages come on the adapter's serial queue of the client
// API's callbacks.
MT_FUZZ_TASK_STACK(MtAppRow(kMtApiApp).stackSize);

namespace {

using Model = orb::OrganizationModel;
using Note = mtc::platform::Notification;

std::shared_ptr<Model>* g_model = nullptr;

using orbfuzz::Fill;

template <class T>
void Put(mtc::platform::UserInfo& info, const char* key, const T& record) {
  info.set(key, mtc::platform::Box::copy(&record, sizeof record, key));
}

// A download running: no cache, one domain in progress.
void Downloading(Model& m) {
  m.setHaveOrganizationCache(false);
  m.setIsRefresh(false);
  m.setDownloadState(1);
  if (m.allUserDomainNiidArray().empty()) m.setAllUserDomainNiidArray({"domain", "next"});
  // The lists a long run fills stay bounded.
  if (m.currentDataArray().size() > 4096) m.removeArrayAllObjects();
  if (m.departmentDictionary().size() > 4096) m.setDepartmentDictionary({});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  mtc::platform::DispatchQueue::setManual(true);
  mtc::platform::MainQueue::setExecutor({});
  g_model = new std::shared_ptr<Model>(Model::create());
  (void)mtc::platform::DispatchQueue::drainAll();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  Model& m = **g_model;
  Downloading(m);
  (void)mtc::platform::DispatchQueue::drainAll();
  uint32_t count = 0;
  std::memcpy(&count, data + 2, sizeof count);
  const uint8_t* body = data + 6;
  const size_t bytes = size - 6;
  TRestErrorInfo_Api rest;
  std::memset(&rest, 0, sizeof rest);
  rest.dwErrorid = data[1] % 2 == 0 ? 1000 : data[1];
  auto info = std::make_shared<mtc::platform::UserInfo>();
  Put(*info, "TRestErrorInfo_Api", rest);
  switch (data[0] % 12) {
    case 0: {
      auto page = Fill<TMTPublicGroups_Api>(body, bytes);
      page->dwGroupInfoNum = count;
      Put(*info, "TMTPublicGroups_Api", *page);
      m.restGetPublicGroup(Note{"6123", info});
      break;
    }
    case 1: {
      auto page = Fill<TMTPublicGroupUsers_Api>(body, bytes);
      page->dwUserInfoNum = count;
      Put(*info, "TMTPublicGroupUsers_Api", *page);
      m.restGetPublicGroupUser(Note{"6125", info});
      break;
    }
    case 2: {
      auto page = Fill<TMTUserDomains_Api>(body, bytes);
      page->dwCount = count;
      Put(*info, "TMTUserDomains_Api", *page);
      m.restGetUserDomain(Note{"6114", info});
      break;
    }
    case 3: {
      auto page = Fill<TMTUserDomainDepartments_Api>(body, bytes);
      page->dwCount = count;
      Put(*info, "TMTUserDomainDepartments_Api", *page);
      m.restGetUserDomainDepartments(Note{"6116", info});
      break;
    }
    case 4: {
      auto page = Fill<TMTWbParse_Quor_departmentUsers_Api>(body, bytes);
      page->dwUserNum = count;
      Put(*info, "TMTWbParse_Quor_departmentUsers_Api", *page);
      m.restGetAllUserDomainUser(Note{"6118", info});
      break;
    }
    case 5: {
      auto head = Fill<TMTWbParse_Quor_Department_Api>(body, bytes);
      const size_t rest = bytes > sizeof *head ? bytes - sizeof *head : 0;
      auto page = Fill<TMTWbParse_Quor_departmentUsers_Api>(body + (bytes - rest), rest);
      page->dwUserNum = count;
      Put(*info, "TMTWbParse_Quor_Department_Api", *head);
      Put(*info, "TMTWbParse_Quor_departmentUsers_Api", *page);
      m.restGetDepartmentAllUser(Note{"6080", info});
      break;
    }
    case 6: {
      char text[129];
      std::memset(text, 0, sizeof text);
      std::memcpy(text, body, bytes < sizeof text ? bytes : sizeof text);  // maybe unterminated
      info->set("NSString", mtc::platform::Box::copy(text, sizeof text, "NSString"));
      m.restGetGroup(Note{"6121", info});
      break;
    }
    case 7:
    case 8:
    case 9: {
      info->set("u32", mtc::platform::Box::copy(&count, sizeof count, "u32"));
      const Note note{"count", info};
      if (data[0] % 12 == 7) m.restGetPublicGroupVersion(note);
      if (data[0] % 12 == 8) m.restGetGroupAllDepartmentUserCount(note);
      if (data[0] % 12 == 9) {
        m.setTempUserDomainNiidArray(std::vector<std::string>{"domain", "next"});
        (void)mtc::platform::DispatchQueue::drainAll();
        m.restGetCompanyEmployeeCountResponse(note);
      }
      break;
    }
    case 10:
      m.restGetPublicGroupUserFinish(Note{"6126", nullptr});
      m.restGetUserDomainFinish(Note{"6115", nullptr});
      break;
    default:
      m.restGetUserDomainDepartmentsFinish(Note{"6117", nullptr});
      m.restGetAllUserDomainUserFinish(Note{"6119", nullptr});
      break;
  }
  (void)mtc::platform::DispatchQueue::drainAll();
  (void)mtc::platform::MainQueue::drain();
  return 0;
}
